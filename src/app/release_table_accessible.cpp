// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/release_table_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMap>
#include <QPointer>

#include "app/release_table_model.h"
#include "app/release_table_view.h"

namespace varnel {
namespace {

// Presents a release table to assistive technology as one table object plus a part object for each
// header or cell asked for. A part holds a weak pointer to the view, a row and a column, and reads
// its text, state and rectangle from the view when asked. The table makes a part on the first
// request, registers it with QAccessible and keeps its id in parts_, so a position keeps the same
// object until rows come or go. Toggling goes back through the view's toggleWatch, the same path
// the Space key takes.
ReleaseTableModel* modelOf(const ReleaseTableView* view) {
  return view != nullptr ? qobject_cast<ReleaseTableModel*>(view->model()) : nullptr;
}

QRect onScreen(const QWidget* widget, const QRect& rect) {
  return QRect(widget->mapToGlobal(rect.topLeft()), rect.size());
}

// A column header (row -1) or a cell of the view.
class TablePart : public QAccessibleInterface,
                  public QAccessibleTableCellInterface,
                  public QAccessibleActionInterface {
 public:
  TablePart(ReleaseTableView* view, int row, int column)
      : view_(view), row_(row), column_(column) {}

  bool isValid() const override {
    const ReleaseTableModel* model = modelOf(view_);
    // A header passes the row test with -1 even when the table is empty. A cell whose row has gone
    // becomes invalid here, before index() is asked for it.
    return model != nullptr && row_ < model->rowCount() && column_ < model->columnCount();
  }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override {
    return view_ != nullptr ? view_->window()->windowHandle() : nullptr;
  }

  QAccessibleInterface* parent() const override {
    return QAccessible::queryAccessibleInterface(view_.data());
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }

  QAccessible::Role role() const override {
    if (isHeader()) return QAccessible::ColumnHeader;
    return isCheck() ? QAccessible::CheckBox : QAccessible::Cell;
  }

  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Name || !isValid()) return QString();
    // A tick cell is named after its column, as a check box is after its caption.
    if (isHeader() || isCheck()) {
      return view_->model()->headerData(column_, Qt::Horizontal).toString();
    }
    return index().data().toString();
  }
  void setText(QAccessible::Text, const QString&) override {}

  QRect rect() const override {
    if (!isValid()) return QRect();
    if (isHeader()) {
      const QHeaderView* header = view_->header();
      // The section position takes the header's horizontal scrolling into account, so the
      // rectangle lies where the caption is drawn now.
      return onScreen(header, QRect(header->sectionViewportPosition(column_), 0,
                                    header->sectionSize(column_), header->height()));
    }
    return onScreen(view_->viewport(), view_->visualRect(index()));
  }

  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    if (view_->isColumnHidden(column_) || !view_->isVisible()) s.invisible = true;
    if (isHeader()) return s;
    const QModelIndex cell = index();
    const Qt::ItemFlags flags = cell.flags();
    if (flags.testFlag(Qt::ItemIsSelectable)) {
      s.selectable = true;
      s.focusable = true;
      s.selected = view_->selectionModel()->isSelected(cell);
    }
    // The view keeps a current cell even while another widget has the focus, so both conditions
    // are needed.
    s.focused = view_->hasFocus() && view_->currentIndex() == cell;
    if (isCheck()) {
      s.checkable = true;
      s.checked = cell.data(Qt::CheckStateRole).toInt() == Qt::Checked;
      s.disabled = !flags.testFlag(Qt::ItemIsUserCheckable);
    }
    // The model drops the editable flag while it is locked, so a quarter/year cell stops being
    // reported as editable for that time.
    s.editable = flags.testFlag(Qt::ItemIsEditable);
    return s;
  }

  // The result travels as void*, so each cast must first move to the right base class; a plain
  // this would hand the caller a wrong address. Headers offer no cell interface.
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TableCellInterface && !isHeader()) {
      return static_cast<QAccessibleTableCellInterface*>(this);
    }
    if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
  }

  // QAccessibleTableCellInterface
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QList<QAccessibleInterface*> columnHeaderCells() const override;
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  int columnIndex() const override { return column_; }
  int rowIndex() const override { return row_; }
  bool isSelected() const override {
    return isValid() && view_->selectionModel()->isSelected(index());
  }
  QAccessibleInterface* table() const override { return parent(); }

  // QAccessibleActionInterface: a tick cell toggles; a cell becomes the current one.
  QStringList actionNames() const override {
    if (isHeader() || !isValid()) return {};
    if (isCheck()) return {toggleAction(), setFocusAction()};
    return {setFocusAction()};
  }
  void doAction(const QString& action) override {
    if (isHeader() || !isValid()) return;
    if (action == toggleAction() && isCheck()) {
      view_->toggleWatch(row_);
    } else if (action == setFocusAction()) {
      // The focused state wants both: the view holding the keyboard focus and this cell being the
      // current one.
      view_->setFocus(Qt::OtherFocusReason);
      view_->setCurrentIndex(index());
    }
  }
  QStringList keyBindingsForAction(const QString& action) const override {
    if (action == toggleAction() && isCheck()) return {QStringLiteral("Space")};
    return {};
  }

 private:
  bool isHeader() const { return row_ < 0; }
  bool isCheck() const {
    const ReleaseTableModel* model = modelOf(view_);
    return !isHeader() && model != nullptr && column_ == model->checkColumn();
  }
  // Dereferences view_, so callers check isValid() first.
  QModelIndex index() const { return view_->model()->index(row_, column_); }

  // Becomes null when the view is destroyed, so a part that outlives it reports itself invalid
  // instead of touching it.
  QPointer<ReleaseTableView> view_;
  // -1 for a header, otherwise the model's row. It is fixed for the part's life, which is why the
  // table drops its parts when rows shift.
  int row_;
  int column_;
};

// The table object itself. Its children form a grid whose first line is the headers, so a child's
// number is (row + 1) * columns + column, with row -1 for the headers. child() and indexOfChild()
// must stay exact inverses of each other.
class AccessibleReleaseTable : public QAccessibleWidget, public QAccessibleTableInterface {
 public:
  explicit AccessibleReleaseTable(ReleaseTableView* view)
      : QAccessibleWidget(view, QAccessible::Table) {}
  ~AccessibleReleaseTable() override { dropParts(); }

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  int childCount() const override { return (rowCount() + 1) * columnCount(); }
  QAccessibleInterface* child(int index) const override {
    const int columns = columnCount();
    if (index < 0 || columns == 0 || index >= childCount()) return nullptr;
    // With 6 columns, child 3 gives 3 / 6 - 1 = -1 and 3 % 6 = 3, the header of column 3; child 8
    // gives row 0, column 2.
    return part(index / columns - 1, index % columns);
  }
  // Searches only the parts made so far, comparing the objects behind their ids; an interface this
  // table did not make gives -1. With 6 columns, the part at row 0, column 2 gives (0 + 1) * 6 + 2
  // = 8.
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (auto it = parts_.cbegin(); it != parts_.cend(); ++it) {
      if (QAccessible::accessibleInterface(it.value()) == child) {
        return (it.key().first + 1) * columnCount() + it.key().second;
      }
    }
    return -1;
  }
  // The point comes in screen coordinates. The cells and the header are separate widgets, so it is
  // mapped into each of them in turn; a point right of the last section finds no column.
  QAccessibleInterface* childAt(int x, int y) const override {
    const QPoint inViewport = view()->viewport()->mapFromGlobal(QPoint(x, y));
    const QModelIndex index = view()->indexAt(inViewport);
    if (index.isValid()) return part(index.row(), index.column());
    const QHeaderView* header = view()->header();
    const QPoint inHeader = header->mapFromGlobal(QPoint(x, y));
    if (header->rect().contains(inHeader)) {
      const int column = header->logicalIndexAt(inHeader.x());
      if (column >= 0) return part(-1, column);
    }
    return nullptr;
  }

  // QAccessibleTableInterface
  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QAccessibleInterface* cellAt(int row, int column) const override {
    // Row -1 is refused here: headers are reached through child() or childAt(), not as cells.
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return nullptr;
    return part(row, column);
  }
  int columnCount() const override { return view()->model()->columnCount(); }
  int rowCount() const override { return view()->model()->rowCount(); }
  QString columnDescription(int column) const override {
    return view()->model()->headerData(column, Qt::Horizontal).toString();
  }
  QString rowDescription(int) const override { return QString(); }
  int selectedCellCount() const override {
    return static_cast<int>(view()->selectionModel()->selectedIndexes().size());
  }
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override {
    // selectedRows() counts a row only when all of its columns are selected.
    return static_cast<int>(view()->selectionModel()->selectedRows().size());
  }
  QList<QAccessibleInterface*> selectedCells() const override {
    QList<QAccessibleInterface*> cells;
    for (const QModelIndex& index : view()->selectionModel()->selectedIndexes()) {
      cells << part(index.row(), index.column());
    }
    return cells;
  }
  QList<int> selectedColumns() const override { return {}; }
  QList<int> selectedRows() const override {
    QList<int> rows;
    for (const QModelIndex& index : view()->selectionModel()->selectedRows()) rows << index.row();
    return rows;
  }
  bool isColumnSelected(int) const override { return false; }
  bool isRowSelected(int row) const override {
    return view()->selectionModel()->isRowSelected(row, QModelIndex());
  }
  bool selectRow(int row) override {
    if (row < 0 || row >= rowCount()) return false;
    // Moving the current index lets the view's own selection mode decide what becomes selected.
    view()->setCurrentIndex(view()->model()->index(row, 0));
    return true;
  }
  bool selectColumn(int) override { return false; }
  bool unselectRow(int row) override {
    if (!isRowSelected(row)) return false;
    view()->selectionModel()->clearSelection();
    return true;
  }
  bool unselectColumn(int) override { return false; }
  void modelChange(QAccessibleTableModelChangeEvent* event) override {
    // Rows that come and go shift every cell after them: the parts are made anew.
    if (event->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged) dropParts();
  }

 private:
  // The constructor accepts nothing but a ReleaseTableView, which is what makes this downcast
  // hold.
  ReleaseTableView* view() const { return static_cast<ReleaseTableView*>(widget()); }

  // Looks the position up before making anything, so repeated questions get the same object.
  // Registration passes the new part to QAccessible, which gives the id it is found and deleted by
  // later. Callers check the range; this does not.
  QAccessibleInterface* part(int row, int column) const {
    const QPair<int, int> key(row, column);
    auto it = parts_.constFind(key);
    if (it != parts_.cend()) return QAccessible::accessibleInterface(it.value());
    auto* made = new TablePart(view(), row, column);
    parts_.insert(key, QAccessible::registerAccessibleInterface(made));
    return made;
  }
  void dropParts() {
    // Deletes the part objects themselves, so a pointer obtained earlier must not be used after
    // this.
    for (QAccessible::Id id : std::as_const(parts_)) QAccessible::deleteAccessibleInterface(id);
    parts_.clear();
  }

  // Keyed by row and column, -1 being the header row. Mutable because const queries such as
  // child() and cellAt() fill it.
  mutable QMap<QPair<int, int>, QAccessible::Id> parts_;
};

QList<QAccessibleInterface*> TablePart::columnHeaderCells() const {
  QAccessibleInterface* table = parent();
  if (table == nullptr) return {};
  // Child numbers below the column count are the headers, so the column serves directly as the
  // child's number.
  QAccessibleInterface* header = table->child(column_);
  return header != nullptr ? QList<QAccessibleInterface*>{header} : QList<QAccessibleInterface*>{};
}

}  // namespace

QAccessibleInterface* makeReleaseTableAccessible(ReleaseTableView* view) {
  return new AccessibleReleaseTable(view);
}

}  // namespace varnel
