// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>

class QFocusEvent;
class QKeyEvent;
class QMouseEvent;
class QPaintEvent;

namespace varnel {

// A label that works as a web link: a left click released over it, or Enter, Return or Space
// while it has the keyboard focus, activates it. It takes the focus by Tab and by a click,
// frames itself in its own colour while it has the focus, and screen readers see a link they can
// press.
class LinkLabel : public QLabel {
  Q_OBJECT

 public:
  explicit LinkLabel(QWidget* parent = nullptr);

  // What a click does; screen readers call it for their press action.
  void activate() { emit activated(); }

 signals:
  void activated();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace varnel
