// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/page_control.h"

#include <QEvent>

namespace varnel {

PageControl::PageControl(QMargins pageMargins, QWidget* parent)
    : QTabWidget(parent), pageMargins_(pageMargins) {}

void PageControl::placePages() {
  if (pages_ == nullptr) return;
  const QRect page = pageRect();
  if (pages_->geometry() != page) pages_->setGeometry(page);
}

bool PageControl::eventFilter(QObject* watched, QEvent* event) {
  if (watched == pages_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
    placePages();
  }
  return QTabWidget::eventFilter(watched, event);
}

void PageControl::tabInserted(int index) {
  QTabWidget::tabInserted(index);
  // The tab widget keeps its pages in a widget of its own, which it places where its
  // style says.
  if (pages_ == nullptr) {
    pages_ = widget(index)->parentWidget();
    pages_->installEventFilter(this);
  }
  placePages();
}

void PageControl::resizeEvent(QResizeEvent* event) {
  QTabWidget::resizeEvent(event);
  placePages();
}

void PageControl::showEvent(QShowEvent* event) {
  QTabWidget::showEvent(event);
  placePages();
}

}  // namespace varnel
