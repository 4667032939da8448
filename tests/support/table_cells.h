#pragma once

#include <cstddef>
#include <vector>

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

}  // namespace varnel::test
