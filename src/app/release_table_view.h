// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTreeView>

class QKeyEvent;

namespace varnel {

// The view of a release table. Space ticks or unticks the "Обновлять" cell of the current
// row whichever of its cells has the focus, so that a product can be watched without a mouse.
class ReleaseTableView : public QTreeView {
  Q_OBJECT

 public:
  using QTreeView::QTreeView;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace varnel
