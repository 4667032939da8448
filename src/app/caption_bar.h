// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QPoint>
#include <QString>
#include <QWidget>

class QLabel;
class QMouseEvent;
class QToolButton;

namespace varnel {

// The caption bar that frameless windows draw themselves: the title, and the buttons the
// window asks for. Dragging the bar moves its window; the close button closes it.
class CaptionBar : public QWidget {
  Q_OBJECT

 public:
  enum class Kind {
    MainWindow,  // title at the left; tray, minimise and close buttons
    PopUp,       // title centred; close button only
  };

  static constexpr int kHeight = 22;

  CaptionBar(const QString& title, Kind kind, QWidget* window);

  // The buttons the bar carries, from left to right.
  QList<QWidget*> buttons() const;

  QLabel* captionTitle = nullptr;
  QToolButton* tsMinimizeToTray = nullptr;  // main window only
  QToolButton* captionMinimize = nullptr;   // main window only
  QToolButton* captionClose = nullptr;

 signals:
  // The tray button was released over itself; the window decides what that means.
  void minimizeToTrayClicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  QWidget* window_;
  // The manual drag, for platforms where the window system cannot move the window itself.
  bool dragging_ = false;
  QPoint dragOffset_;
};

}  // namespace varnel
