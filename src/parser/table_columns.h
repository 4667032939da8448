// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The columns of the two kinds of release table, as the readers fill them, the refresh
// compares them, the window shows them and the state files store them; and the texts of the
// watch flag. The end-to-end scripts read this file as well (tests/e2e/table_columns.py), so each value
// stays a plain number or text next to its name.

#include <cstddef>
#include <string_view>

namespace varnel {

enum class TableLayout {
  Platform,   // the 7.7 and 8.1 tables
  Reglament,  // the regulated-reporting table
};

// Where each column sits in a row; kNoColumn for a column the kind of table does not have.
struct TableColumns {
  std::size_t name;
  std::size_t release;
  std::size_t date;
  std::size_t quarterYear;
  std::size_t watch;
  std::size_t link;  // hidden in the window
  std::size_t count;
};

inline constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);

inline constexpr TableColumns kPlatformColumns{.name = 0,
                                               .release = 1,
                                               .date = 2,
                                               .quarterYear = kNoColumn,
                                               .watch = 3,
                                               .link = 4,
                                               .count = 5};
inline constexpr TableColumns kReglamentColumns{
    .name = 0, .release = 1, .date = 2, .quarterYear = 3, .watch = 4, .link = 5, .count = 6};

constexpr const TableColumns& columnsOf(TableLayout layout) {
  return layout == TableLayout::Reglament ? kReglamentColumns : kPlatformColumns;
}

constexpr std::size_t columnCount(TableLayout layout) { return columnsOf(layout).count; }

// The watch flag is kept as text, like every other cell. Only kWatched is ticked: any other
// text, an absent cell included, is unticked, and unticking writes kUnwatched.
inline constexpr std::string_view kWatched = "True";
inline constexpr std::string_view kUnwatched = "False";

}  // namespace varnel
