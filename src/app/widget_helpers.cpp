// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/widget_helpers.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QStringList>
#include <QVariant>
#include <QWidget>

namespace varnel {
namespace {

// Gives the forms their shared font, centres windows and marks widgets that keep their own
// colours, the mark being a dynamic property under this key.
constexpr const char* kOwnColoursProperty = "varnelOwnColours";

}  // namespace

QFont formFont() {
  QFont font;
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                    QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
  font.setStyleHint(QFont::SansSerif);
  return font;
}

QFont formFont8(bool bold) {
  QFont font = formFont();
  font.setPointSize(8);
  font.setBold(bold);
  return font;
}

void centreOnPrimaryScreen(QWidget& window) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  // The frame includes the window's decoration, and move() also places the frame's corner, so the
  // two agree.
  QRect frame = window.frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  window.move(frame.topLeft());
}

void keepOwnColours(QWidget& widget) { widget.setProperty(kOwnColoursProperty, true); }

bool keepsOwnColours(const QWidget& widget) {
  // A widget without the mark gives an invalid variant, which reads as false.
  return widget.property(kOwnColoursProperty).toBool();
}

}  // namespace varnel
