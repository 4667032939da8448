// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/caption_bar.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QToolButton>
#include <QWindow>

#include "app/resource_icon.h"

namespace varnel {
namespace {

constexpr int kButtonSize = 18;

// What the buttons are called, for screen readers and in their tooltips.
constexpr const char* kToTrayName = "Свернуть в трей";
constexpr const char* kMinimizeName = "Свернуть";
constexpr const char* kCloseName = "Закрыть";
constexpr const char* kBarName = "Заголовок окна";

QToolButton* makeButton(const char* name, const char* title, const QIcon& icon, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QLatin1String(name));
  button->setAccessibleName(QString::fromUtf8(title));
  button->setToolTip(QString::fromUtf8(title));
  button->setIcon(icon);
  button->setAutoRaise(true);
  // Reached by Tab, not taken by a click, as a window's own caption buttons are.
  button->setFocusPolicy(Qt::TabFocus);
  button->setFixedSize(kButtonSize, kButtonSize);
  return button;
}

}  // namespace

CaptionBar::CaptionBar(const QString& title, Kind kind, QWidget* window)
    : QWidget(window), window_(window) {
  setObjectName(QStringLiteral("captionBar"));
  setAccessibleName(QString::fromUtf8(kBarName));
  setFixedHeight(kHeight);
  // The plain look, until a skin draws the bar its own way.
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Highlight);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 0, 2, 0);
  layout->setSpacing(2);

  captionTitle = new QLabel(title, this);
  captionTitle->setObjectName(QStringLiteral("captionTitle"));
  captionTitle->setTextFormat(Qt::PlainText);
  captionTitle->setForegroundRole(QPalette::HighlightedText);
  QFont titleFont = captionTitle->font();
  titleFont.setBold(true);
  captionTitle->setFont(titleFont);
  // Presses on the title drag the window as presses on the bar do.
  captionTitle->setAttribute(Qt::WA_TransparentForMouseEvents);

  if (kind == Kind::PopUp) {
    layout->addStretch(1);
    layout->addWidget(captionTitle);
    layout->addStretch(1);
  } else {
    layout->addWidget(captionTitle, 1);
    tsMinimizeToTray = makeButton("tsMinimizeToTray", kToTrayName,
                                  resourceIcon(QStringLiteral(":/app/tray_button.png")), this);
    captionMinimize = makeButton("captionMinimize", kMinimizeName,
                                 style()->standardIcon(QStyle::SP_TitleBarMinButton), this);
    layout->addWidget(tsMinimizeToTray);
    layout->addWidget(captionMinimize);
    // clicked comes when the button is released over itself, which is what the window
    // reacts to.
    connect(tsMinimizeToTray, &QToolButton::clicked, this, &CaptionBar::minimizeToTrayClicked);
    connect(captionMinimize, &QToolButton::clicked, this, [this] { window_->showMinimized(); });
  }
  captionClose = makeButton("captionClose", kCloseName,
                            style()->standardIcon(QStyle::SP_TitleBarCloseButton), this);
  layout->addWidget(captionClose);
  connect(captionClose, &QToolButton::clicked, this, [this] { window_->close(); });
}

QList<QWidget*> CaptionBar::buttons() const {
  QList<QWidget*> result;
  for (QWidget* button : {tsMinimizeToTray, captionMinimize, captionClose}) {
    if (button != nullptr) result << button;
  }
  return result;
}

bool CaptionBar::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  // A plain widget's background is painted by a style sheet only when it asks for that, and
  // a change of style sheet takes the request away again.
  if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange) {
    setAttribute(Qt::WA_StyledBackground);
  }
  return handled;
}

void CaptionBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  // The window system moves the window best (it knows the screens and snaps); not every
  // platform offers that, so the bar can move the window itself.
  QWindow* handle = window_->windowHandle();
  if (handle != nullptr && handle->startSystemMove()) {
    event->accept();
    return;
  }
  dragging_ = true;
  dragOffset_ = event->globalPosition().toPoint() - window_->frameGeometry().topLeft();
  event->accept();
}

void CaptionBar::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) {
    QWidget::mouseMoveEvent(event);
    return;
  }
  window_->move(event->globalPosition().toPoint() - dragOffset_);
  event->accept();
}

void CaptionBar::mouseReleaseEvent(QMouseEvent* event) {
  if (dragging_ && event->button() == Qt::LeftButton) {
    dragging_ = false;
    event->accept();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

}  // namespace varnel
