// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <vector>

#include "parser/release_page.h"
#include "releases/release_table.h"

namespace varnel::test {

// A table's rows as plain lists of cells, for comparing whole tables in one assertion.
inline std::vector<std::vector<Cell>> cellsOf(const ReleaseTable& table) {
  std::vector<std::vector<Cell>> rows;
  for (std::size_t r = 0; r < table.rowCount(); ++r) {
    std::vector<Cell>& row = rows.emplace_back();
    for (std::size_t c = 0; c < table.columnCount(); ++c) {
      row.push_back(table.getCell(r, c));
    }
  }
  return rows;
}

// Appends a row with these cells, in column order; std::nullopt and the columns past the
// list stay absent. Returns the row's index.
inline std::size_t addRow(ReleaseTable& table, const std::vector<Cell>& cells) {
  const std::size_t row = table.appendRow();
  for (std::size_t c = 0; c < cells.size(); ++c) {
    if (cells[c]) {
      table.setCell(row, c, *cells[c]);
    }
  }
  return row;
}

inline void addRows(ReleaseTable& table, const std::vector<std::vector<Cell>>& rows) {
  for (const std::vector<Cell>& cells : rows) {
    addRow(table, cells);
  }
}

// The three tables a refresh fills from a page, as its readers leave them.
struct ReadTables {
  ReleaseTable tl77{TableLayout::Platform};
  ReleaseTable reglament{TableLayout::Reglament};
  ReleaseTable tl81{TableLayout::Platform};

  ReadTables() = default;
  explicit ReadTables(const ReleasePage& page) { readFrom(page); }

  void readFrom(const ReleasePage& page) {
    page.ReadTable77(tl77);
    page.ReadReglamentTable(reglament);
    page.ReadTable81(tl81);
  }
  // The same cells in each of the three.
  bool operator==(const ReadTables& other) const {
    return cellsOf(tl77) == cellsOf(other.tl77) && cellsOf(reglament) == cellsOf(other.reglament) &&
           cellsOf(tl81) == cellsOf(other.tl81);
  }
};

}  // namespace varnel::test
