// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTreeView>

class QKeyEvent;

namespace varnel {

// The view of a release table. Space ticks or unticks the "Обновлять" cell of the current
// row whichever of its cells has the focus, so that a product can be watched without a mouse.
// Screen readers see a table whose "Обновлять" cells are check boxes they can toggle.
class ReleaseTableView : public QTreeView {
  Q_OBJECT

 public:
  using QTreeView::QTreeView;

  // Ticks or unticks the row's "Обновлять" cell, unless it can't be ticked now (a refresh
  // works through the table) or the row is not there. Whether it was toggled.
  bool toggleWatch(int row);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                   const QList<int>& roles = QList<int>()) override;
};

}  // namespace varnel
