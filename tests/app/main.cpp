// SPDX-License-Identifier: GPL-3.0-or-later
// The widget tests share one QApplication, which must exist before any widget.
#include <gtest/gtest.h>

#include <QApplication>

#include "app/tfm_popup.h"

namespace {

QtMessageHandler previousHandler = nullptr;

// The offscreen platform has no window opacity and no stacking, and says so at every fade
// step and every raise.
void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.startsWith(QLatin1String("This plugin does not support setting window opacity")) ||
      message.startsWith(QLatin1String("This plugin does not support raise()"))) {
    return;
  }
  if (previousHandler != nullptr) previousHandler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  previousHandler = qInstallMessageHandler(quietHandler);
  // As in the program: hiding a pop-up or the main window never ends the application.
  QApplication::setQuitOnLastWindowClosed(false);
  // A fade takes no time in the tests.
  varnel::TfmPopUp::setFadeStepMilliseconds(0);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
