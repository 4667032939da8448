// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "parser/table_columns.h"
#include "parser/table_sink.h"

namespace varnel {

// The line the readers log for a page that holds no table at all.
inline constexpr std::string_view kNoTableCollection =
    "Fail retriewe Fdoc.all.tags(\"table\") at line 46";

// The page's three release tables in the order the readers of a refresh take them, with the
// layout of the table each reader fills.
enum class PageTable : std::size_t { Table77 = 0, Reglament = 1, Table81 = 2 };
inline constexpr std::size_t kPageTableCount = 3;
inline constexpr std::array<TableLayout, kPageTableCount> kPageTableLayouts = {
    TableLayout::Platform, TableLayout::Reglament, TableLayout::Platform};

// One read of the release page with its three readers. The refresh holds what it reads
// through this: THTMLParser, which downloads and parses (in the helper process, tests and
// tools), or the program's holder of the helper's answer.
//
// A reader on a page that is not loaded leaves its list untouched; on a loaded one it
// clears the list and fills it, and a page without any table logs kNoTableCollection.
class ReleasePage {
 public:
  virtual ~ReleasePage() = default;
  virtual bool loaded() const noexcept = 0;
  virtual void ReadTable77(TableSink& list) const = 0;
  virtual void ReadTable81(TableSink& list) const = 0;
  virtual void ReadReglamentTable(TableSink& list) const = 0;
};

}  // namespace varnel
