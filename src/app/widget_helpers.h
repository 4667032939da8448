// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>

class QWidget;

namespace varnel {

// The forms' font. Where "MS Sans Serif" is missing, a face of similar widths stands in
// before the toolkit's default, so that texts keep to the places the forms give them.
QFont formFont();
// The forms' font at the 8 points that the windows and their controls use.
QFont formFont8(bool bold = false);

// Centres the window's frame on the primary screen's work area.
void centreOnPrimaryScreen(QWidget& window);

// A control whose window gives it colours of its own (a link, a value, the skin list): a
// change of skin keeps them. The mark is set where the control is created.
void keepOwnColours(QWidget& widget);
bool keepsOwnColours(const QWidget& widget);

}  // namespace varnel
