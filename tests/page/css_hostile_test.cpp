// SPDX-License-Identifier: GPL-3.0-or-later
// Hostile style sheets of a megabyte on a deep release page, read as the helper reads them:
// each is read within the style engine's bounds or refused with its bounded error. The
// bounds are shown to be what holds the cost: a selector just past a selector bound is
// dropped, and the same read under a smaller bound on matching is refused.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>

#include "page/cp1251.h"
#include "page/css/document_style.h"
#include "page/html_document.h"
#include "page/html_parser.h"
#include "releases/release_table.h"
#include "support/release_page.h"
#include "support/table_cells.h"

namespace varnel {
namespace {

constexpr std::size_t kSheetBytes = 1u << 20;
// Elements around the release tables, each an ancestor of every cell.
constexpr int kDepth = 1500;

std::string repeat(const std::string& part, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += part;
  return out;
}

// Rules made by `rule` to a megabyte, then a last rule that upper-cases every cell.
std::string megabyteOf(const std::function<std::string(int)>& rule) {
  std::string sheet;
  for (int i = 0; sheet.size() < kSheetBytes; ++i) sheet += rule(i);
  return sheet + "td { text-transform: uppercase }";
}

// A release page with one row in each table, the tables kDepth deep in divs and spans, the
// sheet in its head.
std::string deepPage(const std::string& sheet) {
  test::PageItems items;
  items.t77 = {{"01.02.2024", "accounting", "7.70.1", std::nullopt}};
  items.reglament = {{"01.04.2024", "q1", "reports", "7.70.2", std::nullopt}};
  items.t81 = {{"02.02.2024", "trade", "8.1.3", std::nullopt}};
  std::string page = test::releasePageBytes(items);
  page.insert(page.find("</head>"), "<style>" + sheet + "</style>");
  page.insert(page.find("<body>") + 6, repeat("<div class=d><span>", kDepth));
  return page;
}

// The name cells of the three tables as the helper reads them, or why the read was refused.
std::string helperRead(const std::string& sheet) {
  THTMLParser parser(THTMLParser::NoDownload{});
  if (!parser.LoadDocument(deepPage(sheet))) return "refused: " + parser.failure();
  try {
    const test::ReadTables tables(parser);
    return tables.tl77.getCell(0, kPlatformColumns.name).value_or("-") + " " +
           tables.reglament.getCell(0, kReglamentColumns.name).value_or("-") + " " +
           tables.tl81.getCell(0, kPlatformColumns.name).value_or("-");
  } catch (const css::SheetTooCostly& e) {
    return std::string("refused: ") + e.what();
  }
}

// Whether the page's tables are read under these limits, or refused.
bool readUnder(const std::string& sheet, const css::StyleLimits& limits) {
  const auto doc = HtmlDocument::parse(
      decodeWindows1251(deepPage(sheet)),
      [&limits](const GumboInternalNode* document) {
        return css::readDocumentStyle(document, {}, limits);
      });
  try {
    for (const HtmlElement& table : doc->tables()) (void)table.innerText();
  } catch (const css::SheetTooCostly&) {
    return false;
  }
  return true;
}

const std::string kUpper = "ACCOUNTING REPORTS TRADE";
// A cell that display: none hides is not rendered: its text is its text content, untransformed.
const std::string kHidden = "accounting reports trade";

TEST(CssHostile, MegabyteSheetsOnADeepPageAreReadWithinTheBounds) {
  const css::SelectorLimits bounds;
  const struct {
    const char* name;
    std::string sheet;
    std::string cells;
    bool countedByMatching;  // a smaller bound on matching refuses it
  } cases[] = {
      // :has() inside :has() is invalid, as in Chromium: the rules are dropped.
      {"has-nest",
       megabyteOf([](int) { return "a:has(b:has(c:has(d:has(e)))) { display: none }\n"; }),
       kUpper, false},
      {"has on the cells' rows",
       megabyteOf([](int i) {
         return "tr:has(> td, .c" + std::to_string(i) + " ~ *) > td { display: none }\n";
       }),
       kHidden, true},
      // Descendant chains of universal selectors, as long as a selector may be: matched.
      {"stars at the bound",
       megabyteOf([&](int) {
         return repeat("* ", bounds.compoundsPerSelector - 2) + "td { display: none }\n";
       }),
       kHidden, true},
      {"stars past the bound",
       megabyteOf([&](int) {
         return repeat("* ", bounds.compoundsPerSelector) + "td { display: none }\n";
       }),
       kUpper, false},
      {"10,000 nested :not()",
       megabyteOf([](int) { return repeat(":not(", 10000) + "td" + repeat(")", 10000) + "{}"; }),
       kUpper, false},
      {"10,000 :not() in one compound",
       megabyteOf([](int) { return "td" + repeat(":not(.x)", 10000) + "{ display: none }\n"; }),
       kUpper, false},
      {":not() as many as a compound may hold",
       megabyteOf([&](int) {
         return "td" + repeat(":not(.x)", bounds.simplesPerCompound - 1) + "{ display: none }\n";
       }),
       kHidden, true},
      {"many rules",
       megabyteOf([](int i) { return ".c" + std::to_string(i) + " td b { display: none }\n"; }),
       kUpper, false},
      {"many rules that reach the cells",
       megabyteOf([](int i) {
         return ".d td" + std::string(i % 2 ? ":not(.x)" : "") + " { float: left }\n";
       }),
       kUpper, true},
  };
  css::StyleLimits fewTries;
  fewTries.matchAttempts = 1000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(helperRead(c.sheet), c.cells);
    EXPECT_TRUE(readUnder(c.sheet, css::StyleLimits{}));
    EXPECT_EQ(readUnder(c.sheet, fewTries), !c.countedByMatching);
  }
}

// A :has() tried once per rule may scan the whole page: every element it tries counts against
// the bound on matching as a selector tried does.
TEST(CssHostile, HasScansCountAgainstTheBoundOnMatching) {
  std::string sheet;
  for (int i = 0; i < 100; ++i) sheet += "html:has(.c" + std::to_string(i) + ") td {float:left}";
  EXPECT_TRUE(readUnder(sheet, css::StyleLimits{}));
  css::StyleLimits limits;
  limits.matchAttempts = 100 * 50;  // the rules tried on fifty cells, not the page they scan
  EXPECT_FALSE(readUnder(sheet, limits));
}

TEST(CssHostile, SheetsPastTheBoundsAreRefusedWithTheHelpersError) {
  // More rules than a document may hold: refused when the sheet is read.
  EXPECT_EQ(helperRead(megabyteOf([](int) { return "a{}"; })),
            "refused: style sheet: more than 65536 rules");
  // Universal rules within the bound on rules, each tried on every element of a deep page:
  // refused when matching them reaches its bound, as the readers ask.
  EXPECT_EQ(helperRead(repeat("*{float:left}", 60000)),
            "refused: style sheet: matching the selectors takes more than 20000000 tries");
  // A :has() on every div of the deep page, each rule another, each scanning all below the
  // div: the same bound, reached as soon (each element is scanned once per rule).
  EXPECT_EQ(helperRead(megabyteOf([](int i) {
              return "div:has(.c" + std::to_string(i) + ") { display: none }\n";
            })),
            "refused: style sheet: matching the selectors takes more than 20000000 tries");
}

}  // namespace
}  // namespace varnel
