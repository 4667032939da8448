// SPDX-License-Identifier: GPL-3.0-or-later
#include "page/html_document.h"

#include <gtest/gtest.h>
#include <gumbo.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "page/cp1251.h"
#include "page/css/author_style.h"
#include "support/temp_dir.h"

namespace varnel {
namespace {

// An element without an id becomes "?" instead of being skipped, so the result keeps one entry per
// element and an unexpected element shows up in the comparison.
std::vector<std::string> ids(const std::vector<HtmlElement>& elements) {
  std::vector<std::string> out;
  for (const HtmlElement& e : elements) {
    out.emplace_back(e.attribute("id").value_or("?"));
  }
  return out;
}

// The expected order is that of the start tags: a, then b and c nested inside it, then d, then e
// and the table f within its caption. Tables t and n must be absent.
TEST(HtmlDocument, TablesInStartTagOrderWithNestedOnes) {
  // A template's content and noscript text (scripting is on in a browser) hold no tables
  // of the document.
  const auto doc = HtmlDocument::parse(
      "<table id=a><tr><td><table id=b><tr><td><table id=c></table></td></tr></table>"
      "</td></tr></table><template><table id=t></table></template>"
      "<noscript><table id=n></table></noscript><div><table id=d></table></div>"
      "<table id=e><caption><table id=f></table></caption></table>");
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(ids(doc->tables()), (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
  // Comparing addresses, not contents, requires both calls to hand out the same stored list;
  // returning a fresh list each time would break this.
  EXPECT_EQ(&doc->tables(), &doc->tables());
}

// The rows of a table read with what their row group hands down worked out once give the
// texts that each row read alone gives: on every page of the CSS corpus (rows in head, body
// and foot groups, groups and rows restyled, inline and without a box) and on rows in groups
// of their own and straight in the table.
TEST(HtmlDocument, ATablesRowsReadAsEachRowAlone) {
  // The hand-written page mixes a row straight in the table, for which the HTML parser makes a
  // tbody, with groups, rows and cells set to inline, contents and none. Cell texts carry leading
  // or trailing blanks so that a difference in whitespace handling shows up too.
  std::vector<std::string> pages = {
      "<table><thead><tr><td>h </td></tr></thead><tr><td> a</td></tr><tbody><tr><td>b "
      "</td><td>c</td></tr></tbody><tbody style=\"display:inline\"><tr "
      "style=\"display:inline\"><td style=\"display:inline\">d </td></tr><tr><td>e</td></tr>"
      "</tbody><tbody style=\"display:contents\"><tr style=\"display:contents\"><td "
      "style=\"display:contents\">g </td><td style=\"display:inline\">i </td></tr><tr "
      "style=\"display:contents\"><td style=\"display:contents\">j</td></tr></tbody><tfoot "
      "style=\"display:none\"><tr><td>f</td></tr></tfoot></table>"};
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(VARNEL_TEST_DATA_DIR) / "css")) {
    if (entry.path().extension() == ".html") {
      // The corpus files hold Windows-1251 bytes, while the parser works on UTF-8, so each page is
      // converted before it is parsed.
      pages.push_back(decodeWindows1251(test::readFile(entry.path().string())));
    }
  }
  // One page is written above, so this needs at least ten corpus files. Without the check, a
  // nearly empty directory would let the test pass having compared almost nothing.
  ASSERT_GT(pages.size(), 10u);
  for (const std::string& page : pages) {
    const auto doc = HtmlDocument::parse(page);
    ASSERT_NE(doc, nullptr);
    for (const HtmlElement& table : doc->tables()) {
      const HtmlTableRows rows(table);
      const std::vector<HtmlElement> alone = table.rows();
      // The sizes must agree before the loop, since r indexes both lists; a fatal assertion stops
      // the test before either is read out of range.
      ASSERT_EQ(rows.size(), alone.size());
      for (std::size_t r = 0; r < rows.size(); ++r) {
        const HtmlRow shared = rows.row(r);
        const HtmlRow own(alone[r]);
        ASSERT_EQ(shared.cells().size(), own.cells().size());
        for (std::size_t c = 0; c < own.cells().size(); ++c) {
          // The start of the page and the row number go into the message because one loop covers
          // the whole corpus and a bare text mismatch would not tell where it arose.
          EXPECT_EQ(shared.cellText(c), own.cellText(c)) << page.substr(0, 80) << " row " << r;
        }
      }
    }
  }
}

TEST(HtmlDocument, EmptyPageHasNoTables) {
  const auto doc = HtmlDocument::parse("");
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(doc->tables().empty());
}

TEST(HtmlDocument, RowsInTheTablesRowsOrder) {
  // Rows come out by group kind, not by position: the rows of both thead elements, then of both
  // tbody elements, then of both tfoot elements, each kind in document order. So h3 precedes b1
  // although it is written after b2. Row x belongs to the nested table and must not appear.
  const auto doc = HtmlDocument::parse(
      "<table id=t><tfoot><tr id=f1></tr></tfoot><tbody><tr id=b1><td><table><tr id=x></tr>"
      "</table></td></tr></tbody><thead><tr id=h1></tr><tr id=h2></tr></thead>"
      "<tbody><tr id=b2></tr></tbody><thead><tr id=h3></tr></thead><tfoot><tr id=f2></tr>"
      "</tfoot></table>");
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(ids(doc->elementById("t").rows()),
            (std::vector<std::string>{"h1", "h2", "h3", "b1", "b2", "f1", "f2"}));
  // Rows written straight into the table get an implied tbody; the rows stay in order.
  const auto plain = HtmlDocument::parse("<table id=t><tr id=r1><tr id=r2></table>");
  EXPECT_EQ(ids(plain->elementById("t").rows()), (std::vector<std::string>{"r1", "r2"}));
  // Asking a row for its rows gives an empty list, not an error.
  EXPECT_TRUE(plain->elementById("r1").rows().empty());
}

TEST(HtmlDocument, CellsChildrenAndLinks) {
  const auto doc = HtmlDocument::parse(
      "<table><tr id=r><th id=h>x</th>  <td id=a> text <b id=b>b</b><a id=l href=' x.htm '>l</a>"
      "</td><td id=e>only text</td><td id=n><a id=nohref>n</a></td></tr></table>");
  ASSERT_NE(doc, nullptr);
  // Header and data cells count alike and keep their order; the blanks between them add nothing.
  EXPECT_EQ(ids(doc->elementById("r").cells()), (std::vector<std::string>{"h", "a", "e", "n"}));
  const HtmlElement cell = doc->elementById("a");
  // The cell starts with text, so its first element child is b, not its first node. A cell holding
  // only text gives an element that tests false.
  EXPECT_EQ(cell.firstElementChild(), doc->elementById("b"));
  EXPECT_FALSE(doc->elementById("e").firstElementChild());

  EXPECT_TRUE(doc->elementById("l").isAnchor());
  EXPECT_FALSE(doc->elementById("b").isAnchor());
  // The attribute value keeps its surrounding blanks, so a caller that wants a clean address has
  // to trim it.
  EXPECT_EQ(doc->elementById("l").attribute("href"), " x.htm ");
  EXPECT_TRUE(doc->elementById("nohref").isAnchor());
  // A missing attribute is nullopt, which differs from an empty value, and an anchor without an
  // href still counts as an anchor.
  EXPECT_EQ(doc->elementById("nohref").attribute("href"), std::nullopt);
}

// Hides every element with a class attribute, whatever it says.
class HideClassed : public css::AuthorStyle {
 public:
  // The node must be an element, because its attributes are read from the element member of the
  // node's union. The returned view points to a string literal, so it stays valid after the call.
  std::optional<std::string_view> valueOf(const GumboInternalNode* element,
                                          css::Property property) const override {
    if (property == css::Property::Visibility &&
        gumbo_get_attribute(&element->v.element.attributes, "class") != nullptr) {
      return "hidden";
    }
    return std::nullopt;
  }
};

TEST(HtmlDocument, EveryElementReadsWithTheDocumentsStyle) {
  // The factory records the node it receives, so a null value afterwards means that parse never
  // called it or gave it no document.
  const GumboInternalNode* seen = nullptr;
  const auto doc = HtmlDocument::parse(
      "<table><tr><td><span class=x>h</span>v</td><td> <b class=x>h</b>v</td></tr></table>",
      [&seen](const GumboInternalNode* document) {
        seen = document;
        return std::make_unique<HideClassed>();
      });
  ASSERT_NE(doc, nullptr);
  ASSERT_NE(seen, nullptr);
  ASSERT_NE(doc->authorStyle(), nullptr);
  const HtmlElement row = doc->tables().at(0).rows().at(0);
  // The row is reached through tables() and rows(), so this also checks that the style travels
  // along to derived elements. The hidden h texts vanish, the two cells are joined by a tab, and
  // the blank before the hidden b leaves no trace.
  EXPECT_EQ(row.innerText(), "v\tv");
  EXPECT_EQ(row.cells().at(1).innerText(), "v");
  // Hiding also holds when the hidden element itself is the one being read, not just a descendant
  // of it.
  EXPECT_EQ(row.cells().at(1).firstElementChild().innerText(), "");
  EXPECT_EQ(HtmlRow(row).cellText(0), "v");
}

TEST(HtmlDocument, PageWithoutStyleHasNoAuthorStyle) {
  // The cell has a class, yet its text stays: without a style factory a class attribute alone
  // hides nothing.
  const auto doc = HtmlDocument::parse("<table><tr><td class=x>a</td></tr></table>");
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->authorStyle(), nullptr);
  EXPECT_EQ(doc->tables().at(0).innerText(), "a");
}

TEST(HtmlDocument, NoElementIsHarmless) {
  const HtmlElement none;
  EXPECT_FALSE(none);
  EXPECT_TRUE(none.rows().empty());
  EXPECT_TRUE(none.cells().empty());
  EXPECT_FALSE(none.isAnchor());
  EXPECT_EQ(none.innerText(), "");
  // An unknown id gives the same false element as the default constructor. The temporary document
  // lives until the end of the full expression, so the element is tested while its document still
  // exists.
  EXPECT_FALSE(HtmlDocument::parse("<p>")->elementById("missing"));
}

}  // namespace
}  // namespace varnel
