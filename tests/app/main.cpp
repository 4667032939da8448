// The widget tests share one QApplication, which must exist before any widget.
#include <gtest/gtest.h>

#include <QApplication>

#include "app/tfm_popup.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // As in the program: hiding a pop-up or the main window never ends the application.
  QApplication::setQuitOnLastWindowClosed(false);
  // A fade takes no time in the tests.
  varnel::TfmPopUp::setFadeStepMilliseconds(0);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
