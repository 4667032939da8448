// SPDX-License-Identifier: GPL-3.0-or-later
// The CSS corpus: release pages that restyle their cells with their own style sheets and
// style attributes (tests/data/css/NAME.html), each read as headless Chromium reads it
// (NAME.json beside it, written by scripts/record-css-corpus). The reader must give every
// cell exactly the text Chromium gives.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "page/html_parser.h"
#include "parser/table_columns.h"
#include "releases/release_table.h"
#include "support/table_cells.h"
#include "support/temp_dir.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = fs::path(VARNEL_TEST_DATA_DIR) / "css";

std::vector<std::string> corpusPages() {
  std::vector<std::string> names;
  if (fs::is_directory(kCorpus)) {
    for (const fs::directory_entry& entry : fs::directory_iterator(kCorpus)) {
      if (entry.path().extension() == ".html") {
        names.push_back(entry.path().stem().string());
      }
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A text as C would write it, so that a line break, a tab or a non-breaking space shows.
std::string shown(const Cell& cell) {
  if (!cell) {
    return "(absent)";
  }
  std::string out = "\"";
  for (std::size_t i = 0; i < cell->size(); ++i) {
    const char c = (*cell)[i];
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (cell->compare(i, 2, "\xc2\xa0") == 0) {
      out += "\\u00a0";
      ++i;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// A column by the heading of the page's column it comes from, to find the case in the page.
std::string columnName(TableLayout layout, std::size_t column) {
  const TableColumns& c = columnsOf(layout);
  const std::pair<std::size_t, const char*> names[] = {
      {c.name, "name"},   {c.release, "release"}, {c.date, "date"}, {c.quarterYear, "quarter/year"},
      {c.watch, "watch"}, {c.link, "link"}};
  for (const auto& [index, text] : names) {
    if (index == column) {
      return std::to_string(column) + " (" + text + ")";
    }
  }
  return std::to_string(column);
}

Cell cellOf(const nlohmann::json& value) {
  return value.is_null() ? Cell{} : Cell{value.get<std::string>()};
}

class CssCorpus : public testing::TestWithParam<std::string> {};

TEST_P(CssCorpus, EveryCellReadsAsChromiumReadsIt) {
  const std::string name = GetParam();
  const nlohmann::json chromium =
      nlohmann::json::parse(test::readFile((kCorpus / (name + ".json")).string()));
  ASSERT_TRUE(chromium.at("loaded").get<bool>()) << name << ".json: the browser did not load it";

  THTMLParser parser(THTMLParser::NoDownload{});
  ASSERT_TRUE(parser.LoadDocument(test::readFile((kCorpus / (name + ".html")).string())));
  const test::ReadTables read(parser);
  const std::pair<const char*, const ReleaseTable*> tables[] = {
      {"TL77", &read.tl77}, {"TLReglament", &read.reglament}, {"TL81", &read.tl81}};

  for (const auto& [table, list] : tables) {
    const nlohmann::json& expected = chromium.at("tables").at(table);
    const std::vector<std::vector<Cell>> rows = test::cellsOf(*list);
    EXPECT_EQ(rows.size(), expected.size()) << name << ".html, " << table << ": rows";
    for (std::size_t r = 0; r < std::min(rows.size(), expected.size()); ++r) {
      ASSERT_EQ(rows[r].size(), expected[r].size()) << name << ".json, " << table << ", row " << r;
      for (std::size_t c = 0; c < rows[r].size(); ++c) {
        const Cell want = cellOf(expected[r][c]);
        if (rows[r][c] != want) {
          // The page's own rows count its two heading rows too.
          ADD_FAILURE() << name << ".html, " << table << ", row " << r << " (page row " << r + 2
                        << "), column " << columnName(list->layout(), c) << ": Chromium "
                        << shown(want) << ", reader " << shown(rows[r][c]);
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, CssCorpus, testing::ValuesIn(corpusPages()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string id = info.param;
                           std::replace(id.begin(), id.end(), '-', '_');
                           return id;
                         });

// A page without its recording, or a recording without its page, would go unchecked.
TEST(CssCorpusFiles, EveryPageHasChromiumsCellsBesideIt) {
  ASSERT_FALSE(corpusPages().empty()) << kCorpus << " holds no page";
  for (const fs::directory_entry& entry : fs::directory_iterator(kCorpus)) {
    const fs::path& p = entry.path();
    if (p.extension() == ".html") {
      EXPECT_TRUE(fs::exists(fs::path(p).replace_extension(".json"))) << p << " is not recorded";
    } else if (p.extension() == ".json") {
      EXPECT_TRUE(fs::exists(fs::path(p).replace_extension(".html"))) << p << " has no page";
    }
  }
}

}  // namespace
}  // namespace varnel
