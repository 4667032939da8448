// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/release_table_view.h"

#include <QAccessible>
#include <QKeyEvent>

#include "app/release_table_model.h"

namespace varnel {

// Turns ticks made by key or by a screen reader into model changes, and reports ticks back to
// screen readers. toggleWatch reads the present check state and writes its opposite through the
// model's setData. The change returns from the model as dataChanged, where QTreeView does its own
// update first and accessible events follow for the rows in the range.
bool ReleaseTableView::toggleWatch(int row) {
  auto* table = qobject_cast<ReleaseTableModel*>(model());
  if (table == nullptr) return false;
  const QModelIndex check = table->index(row, table->checkColumn());
  if (!check.isValid() || !table->flags(check).testFlag(Qt::ItemIsUserCheckable)) return false;
  const bool ticked = check.data(Qt::CheckStateRole).toInt() == Qt::Checked;
  return table->setData(check, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

void ReleaseTableView::keyPressEvent(QKeyEvent* event) {
  const QModelIndex current = currentIndex();
  // With a modifier, another kind of model or no current cell, Space keeps QTreeView's own
  // handling.
  if (qobject_cast<ReleaseTableModel*>(model()) == nullptr || event->key() != Qt::Key_Space ||
      event->modifiers() != Qt::NoModifier || !current.isValid()) {
    QTreeView::keyPressEvent(event);
    return;
  }
  toggleWatch(current.row());
  event->accept();
}

void ReleaseTableView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                   const QList<int>& roles) {
  QTreeView::dataChanged(topLeft, bottomRight, roles);
  auto* table = qobject_cast<ReleaseTableModel*>(model());
  // Without an active screen reader no accessible objects are made for changed cells.
  if (table == nullptr || !QAccessible::isActive()) return;
  const int check = table->checkColumn();
  if (check < topLeft.column() || check > bottomRight.column()) return;
  // A screen reader hears a tick as a check box that changed, whoever made it.
  QAccessibleInterface* view = QAccessible::queryAccessibleInterface(this);
  QAccessibleTableInterface* cells = view != nullptr ? view->tableInterface() : nullptr;
  if (cells == nullptr) return;
  QAccessible::State changed;
  // This marks which state changed, not its new value, so it is true for an untick as well.
  changed.checked = true;
  for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
    if (QAccessibleInterface* cell = cells->cellAt(row, check)) {
      QAccessibleStateChangeEvent event(cell, changed);
      QAccessible::updateAccessibility(&event);
    }
  }
}

}  // namespace varnel
