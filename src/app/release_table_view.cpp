// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/release_table_view.h"

#include <QKeyEvent>

#include "app/release_table_model.h"

namespace varnel {

void ReleaseTableView::keyPressEvent(QKeyEvent* event) {
  auto* table = qobject_cast<ReleaseTableModel*>(model());
  const QModelIndex current = currentIndex();
  if (table == nullptr || event->key() != Qt::Key_Space || event->modifiers() != Qt::NoModifier ||
      !current.isValid()) {
    QTreeView::keyPressEvent(event);
    return;
  }
  const QModelIndex check = table->index(current.row(), table->checkColumn());
  // Not while the cell can't be ticked (a refresh works through the table).
  if (table->flags(check).testFlag(Qt::ItemIsUserCheckable)) {
    const bool ticked = check.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    table->setData(check, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
  }
  event->accept();
}

}  // namespace varnel
