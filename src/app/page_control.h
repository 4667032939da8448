// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMargins>
#include <QTabWidget>

namespace varnel {

// A tab widget whose pages keep the place the form gives them, whatever frame and tab row
// the style or the skin draws: the styles inset a page by one or two pixels and a tab row
// of their own height, which would make every page a few pixels larger than designed.
class PageControl : public QTabWidget {
  Q_OBJECT

 public:
  // pageMargins: the distances from the pages to the control's edges; the tabs stand in
  // the top one.
  explicit PageControl(QMargins pageMargins, QWidget* parent = nullptr);

  QRect pageRect() const { return rect().marginsRemoved(pageMargins_); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void tabInserted(int index) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // The tab widget lays its pages out again on many occasions (a resize, a show, a change
  // of style, of a tab's text): each time they are put back.
  void placePages();

  QMargins pageMargins_;
  QWidget* pages_ = nullptr;  // what holds the pages, known once the first page is added
};

}  // namespace varnel
