// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/release_table_model.h"

#include <cstddef>
#include <string>

#include "app/shown_text.h"

namespace varnel {
namespace {

// Column captions; the link column has none.
constexpr const char* kName = "Наименование";
constexpr const char* kRelease = "Последний релиз ";
constexpr const char* kDate = "Дата обновления";
constexpr const char* kQuarterYear = "Квартал/год";
constexpr const char* kWatch = "Обновлять";

// The positions come from the table's layout at run time, so they are compared in turn rather than
// switched on. A column that matches none of them, such as the link, gets an empty caption.
const char* captionOf(const TableColumns& columns, std::size_t column) {
  if (column == columns.name) return kName;
  if (column == columns.release) return kRelease;
  if (column == columns.date) return kDate;
  if (column == columns.quarterYear) return kQuarterYear;
  if (column == columns.watch) return kWatch;
  return "";
}

bool isColumn(const QModelIndex& index, std::size_t column) {
  return static_cast<std::size_t>(index.column()) == column;
}

}  // namespace

ReleaseTableModel::ReleaseTableModel(ReleaseTable& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table) {
  // From here on the table reports its changes to this model. It is held by reference, so it must
  // outlive the model.
  table_.setObserver(this);
}

// Takes the registration back, so that the table does not call a destroyed observer.
ReleaseTableModel::~ReleaseTableModel() { table_.setObserver(nullptr); }

bool ReleaseTableModel::isCell(const QModelIndex& index) const {
  // Views ask about the invalid index too; that is no fault, it is no cell.
  return index.isValid() && index.model() == this && index.row() < rowCount() &&
         index.column() < columnCount();
}

int ReleaseTableModel::checkColumn() const { return static_cast<int>(columns().watch); }

int ReleaseTableModel::linkColumn() const { return static_cast<int>(columns().link); }

int ReleaseTableModel::rowCount(const QModelIndex& parent) const {
  // The table is flat: a valid parent is a cell, and cells have no children.
  return parent.isValid() ? 0 : static_cast<int>(table_.rowCount());
}

int ReleaseTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(table_.columnCount());
}

QVariant ReleaseTableModel::data(const QModelIndex& index, int role) const {
  // Must come before the casts below, where the invalid index's -1 would turn into a huge unsigned
  // position.
  if (!isCell(index)) return {};
  const Cell& cell = table_.getCell(static_cast<std::size_t>(index.row()),
                                    static_cast<std::size_t>(index.column()));
  if (index.column() == checkColumn()) {
    // Anything but the watched flag, an absent cell included, shows unticked.
    if (role == Qt::CheckStateRole) return cell == kWatched ? Qt::Checked : Qt::Unchecked;
    // The other roles get nothing, so the stored flag does not appear as text beside the check
    // box.
    return {};
  }
  if (role == Qt::DisplayRole || role == Qt::EditRole) {
    // Editing starts from the shown text too, without direction controls; setData compares against
    // this same form to recognise an unchanged edit.
    return cell ? shownCellText(*cell) : QString();
  }
  return {};
}

// Writes to the table only and emits no dataChanged itself; that signal comes from cellChanged,
// the observer call. changedByUser follows the write, so its listeners already read the new value.
// The lock stops quarter/year edits but not ticks.
bool ReleaseTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!isCell(index)) return false;
  const auto row = static_cast<std::size_t>(index.row());
  const auto column = static_cast<std::size_t>(index.column());
  if (index.column() == checkColumn() && role == Qt::CheckStateRole) {
    const bool ticked = value.toInt() == Qt::Checked;
    table_.setCell(row, column, std::string(ticked ? kWatched : kUnwatched));
    emit changedByUser();
    return true;
  }
  if (isColumn(index, columns().quarterYear) && role == Qt::EditRole && !locked_) {
    const Cell& stored = table_.getCell(row, column);
    const QString text = value.toString();
    // The editor shows the text without its direction controls; taken back unchanged, it
    // must not strip them from the stored key.
    if (!(stored && text == shownCellText(*stored))) {
      // If U+202A followed by 1/2024 is stored, the editor shows 1/2024: committing that leaves
      // the cell alone, while 2/2024 replaces it. An absent cell takes whatever text is committed.
      table_.setCell(row, column, text.toStdString());
    }
    emit changedByUser();
    return true;
  }
  return false;
}

Qt::ItemFlags ReleaseTableModel::flags(const QModelIndex& index) const {
  if (!isCell(index)) return Qt::NoItemFlags;
  Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  if (index.column() == checkColumn()) result |= Qt::ItemIsUserCheckable;
  // The same condition as in setData; the two must change together, or the view would open an
  // editor whose text is then refused.
  if (isColumn(index, columns().quarterYear) && !locked_) {
    result |= Qt::ItemIsEditable;
  }
  return result;
}

QVariant ReleaseTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  const auto column = static_cast<std::size_t>(section);
  switch (role) {
    case Qt::DisplayRole:
      return QString::fromUtf8(captionOf(columns(), column));
    case Qt::TextAlignmentRole:
      // Name and release have centred captions, the others start at the left.
      return static_cast<int>(column == columns().name || column == columns().release
                                  ? Qt::Alignment(Qt::AlignCenter)
                                  : Qt::AlignLeft | Qt::AlignVCenter);
    default:
      return {};
  }
}

// The begin and end calls must bracket the table's own change: Qt's views expect the old rows at
// the begin call and the new ones at the end call.
void ReleaseTableModel::beginReset() { beginResetModel(); }

void ReleaseTableModel::endReset() { endResetModel(); }

void ReleaseTableModel::beginAppendRow(std::size_t row) {
  // First and last are the same, as one row is added; row is the position it will have, so
  // appending to 3 rows passes 3.
  beginInsertRows(QModelIndex(), static_cast<int>(row), static_cast<int>(row));
}

void ReleaseTableModel::endAppendRow() { endInsertRows(); }

void ReleaseTableModel::beginRemoveRow(std::size_t row) {
  beginRemoveRows(QModelIndex(), static_cast<int>(row), static_cast<int>(row));
}

void ReleaseTableModel::endRemoveRow() { endRemoveRows(); }

void ReleaseTableModel::cellChanged(std::size_t row, std::size_t column) {
  // A range of one cell, so views refresh just that cell and ReleaseTableView can tell whether a
  // tick was touched.
  const QModelIndex changed = index(static_cast<int>(row), static_cast<int>(column));
  emit dataChanged(changed, changed);
}

}  // namespace varnel
