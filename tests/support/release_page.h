// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Release pages for tests, built from their product rows.

#include <optional>
#include <string>
#include <vector>

#include "releases/release_table.h"

namespace varnel::test {

// A product row as the page shows it. Without a link the link cell holds plain text.
struct PlatformItem {
  std::string date, name, release;
  std::optional<std::string> link;
};
struct ReglamentItem {
  std::string date, quarter, name, release;
  std::optional<std::string> link;
};
struct PageItems {
  std::vector<PlatformItem> t77;
  std::vector<ReglamentItem> reglament;
  std::vector<PlatformItem> t81;
};

// The page in Windows-1251, shaped like the real one: a layout table around everything, the
// release tables at table positions 5, 6 and 8 counted over nested tables too, each below its
// two heading rows. `meta` is the page's meta element, by default the real page's.
std::string releasePageBytes(
    const PageItems& items,
    const std::string& meta =
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">");

// What a reader makes of a page row: the cells of a table row, the watch flag absent.
std::vector<Cell> readerRow(const PlatformItem& item);
std::vector<Cell> readerRow(const ReglamentItem& item);

// UTF-8 text in Windows-1251; throws std::runtime_error for text that has no such bytes.
std::string toWindows1251(const std::string& utf8);

}  // namespace varnel::test
