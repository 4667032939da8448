// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "parser/table_columns.h"
#include "parser/table_sink.h"

namespace varnel {

// A cell is absent (it never received a value) or holds UTF-8 text. Two cells are equal
// when both are absent or both hold the same characters: std::optional's == is exactly
// that rule.
using Cell = std::optional<std::string>;

class ReleaseRow {
 public:
  explicit ReleaseRow(std::size_t columns) : cells_(columns) {}
  std::size_t columnCount() const noexcept { return cells_.size(); }
  const Cell& cell(std::size_t column) const { return cells_.at(column); }
  void setCell(std::size_t column, std::string text) { cells_.at(column) = std::move(text); }
  void clearCell(std::size_t column) { cells_.at(column).reset(); }
  bool operator==(const ReleaseRow&) const = default;

 private:
  std::vector<Cell> cells_;
};

// Tells a view what changed in a table, so that it never shows rows that are gone.
class TableObserver {
 public:
  virtual ~TableObserver() = default;
  virtual void beginReset() = 0;
  virtual void endReset() = 0;
  virtual void beginAppendRow(std::size_t row) = 0;
  virtual void endAppendRow() = 0;
  virtual void beginRemoveRow(std::size_t row) = 0;
  virtual void endRemoveRow() = 0;
  virtual void cellChanged(std::size_t row, std::size_t column) = 0;
};

class ReleaseTable : public TableSink {
 public:
  explicit ReleaseTable(TableLayout layout);

  TableLayout layout() const noexcept { return layout_; }
  std::size_t columnCount() const noexcept;

  std::size_t rowCount() const noexcept { return rows_.size(); }
  const ReleaseRow& rowAt(std::size_t index) const { return rows_.at(index); }
  void removeAllRows();
  // A new row at the end, every cell absent; returns its index.
  std::size_t appendRow();
  const Cell& getCell(std::size_t row, std::size_t column) const;
  void setCell(std::size_t row, std::size_t column, std::string text);
  // Gives the cell that value, text or absent: a refresh copies a fresh cell this way.
  void assignCell(std::size_t row, std::size_t column, const Cell& value);
  void removeRow(std::size_t row);

  // Replaces all rows with those stored in the file. A file that can't be opened or read
  // (a missing one, a directory, a FIFO) throws VarnelError and leaves the table as it was;
  // content that can't be read (damaged, of another kind, over 64 MiB) leaves the table
  // empty and throws VarnelError. The file is never read whole when it is too large.
  void LoadState(const std::string& fileName);
  // Writes the rows to the file, replacing it as a whole and atomically. Throws
  // VarnelError naming the file and the reason; the previous file then stays as it was.
  void SaveState(const std::string& fileName);
  // Whether the rows stand for that file's content: the last LoadState from it succeeded,
  // or they were saved to it, and no removeAllRows() (a reader's fill) came after. A
  // table that does not stand for an existing file must not be saved over it.
  bool holdsStateOf(const std::string& fileName) const;

  // At most one observer; nullptr detaches it.
  void setObserver(TableObserver* observer) noexcept { observer_ = observer; }

  // TableSink, for the readers.
  void clearRows() override { removeAllRows(); }
  std::size_t addRow() override { return appendRow(); }
  void setText(std::size_t row, std::size_t column, std::string text) override {
    setCell(row, column, std::move(text));
  }

 private:
  TableLayout layout_;
  std::vector<ReleaseRow> rows_;
  TableObserver* observer_ = nullptr;
  std::optional<std::string> stateFile_;
};

}  // namespace varnel
