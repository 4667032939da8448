// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "page/html_parser.h"
#include "page/http_client.h"
#include "parser/release_table_url.h"
#include "parser/table_columns.h"
#include "releases/release_table.h"
#include "support/release_page.h"
#include "support/table_cells.h"
#include "support/temp_dir.h"

namespace varnel {
namespace {

using Row = std::vector<Cell>;
const Cell kAbsent = std::nullopt;

std::string page(const std::string& name) {
  return test::readFile(std::string(VARNEL_TEST_DATA_DIR) + "/pages/" + name);
}

using test::cellsOf;

// The built-in page address without its path: relative links resolve against it.
std::string site() {
  const std::string& url = ReleaseTableURL();
  return url.substr(0, url.rfind("/table_renew/"));
}

using test::ReadTables;

ReadTables readPage(const std::string& bytes) {
  THTMLParser parser(THTMLParser::NoDownload{});
  EXPECT_TRUE(parser.LoadDocument(bytes));
  ReadTables tables;
  tables.readFrom(parser);
  return tables;
}

// The texts are what headless Chromium gives for the fixture (innerText of the cells); the
// links are the anchors' href attributes resolved against the page's address.
TEST(TableReaders, ReadTheReleasePage) {
  test::TempDir dir;
  test::CurrentDirectory cwd(dir.path());
  const ReadTables t = readPage(page("release_page.html"));

  EXPECT_EQ(cellsOf(t.tl77),
            (std::vector<Row>{
                {"Бухгалтерский учёт, ПРОФ", "7.70.571", "12.03.2024", kAbsent,
                 site() + "/table_renew/77/buh.htm"},
                {"Торговля\u00a0и\u00a0склад\nбазовая версия", "9.2 (релиз\u00a058)", "01.02.2024",
                 kAbsent, " "},
                {"Зарплата и кадры", "7.70.\n260", "15.01.2024", kAbsent, " "},
                {"Производство\n\nуслуги", " 1.5  сборка\n 2", "20.12.2023", kAbsent, " "},
                {"Бухгалтерский учёт, ПРОФ", kAbsent, "10.12.2023", kAbsent, kAbsent},
                {"Бухгалтерский учёт, ПРОФ", "7.70.570", "05.12.2023", kAbsent,
                 site() + "/table_renew/77/buh-old.htm?v=1&lang=ru"},
            }));
  EXPECT_EQ(cellsOf(t.reglament),
            (std::vector<Row>{
                {"Бухгалтерия 7.7 (ПРОФ)", "7.70.466", "28.02.2024", "4 кв. 2023 г.", kAbsent,
                 site() + "/table_renew/reglament/buh.htm"},
                {"Упрощенная система\nвложенная\tтаблица\nвторая", "7.70.120", "27.02.2024",
                 "4\u00a0кв.,\u00a02023", kAbsent, " "},
                {"Зарплата + Кадры", "7.70.300", "26.02.2024", "IV кв. 2023", kAbsent, " "},
                {"Предприниматель", "7.70.77", "25.02.2024", "4 кв. 2023", kAbsent, ""},
            }));
  // thead rows come first although the page writes them last; tfoot rows come last.
  EXPECT_EQ(cellsOf(t.tl81),
            (std::vector<Row>{
                {"Бухгалтерия предприятия", "1.6.10.1", "2", kAbsent, "http://v8.example.ru/buh/"},
                {"Управление торговлей", "10.3.85.2", "01.03.2024", kAbsent,
                 site() + "/table_renew/trade.htm#top"},
                {"", "", "Итого: 3", kAbsent, " "},
            }));
  // A page with tables gives no log line.
  EXPECT_FALSE(std::filesystem::exists(dir.file("log.log")));
}

TEST(TableReaders, ShortTablesAndMissingTables) {
  // Table 5 has its two heading rows only, table 6 one product row, and there are only
  // seven tables, so table 8 is missing.
  ReadTables t;
  t.tl81.setCell(t.tl81.appendRow(), 0, "old");
  THTMLParser parser(THTMLParser::NoDownload{});
  ASSERT_TRUE(parser.LoadDocument(page("small_tables.html")));
  t.readFrom(parser);
  EXPECT_EQ(t.tl77.rowCount(), 0u);
  EXPECT_EQ(cellsOf(t.reglament),
            (std::vector<Row>{{"Бухгалтерия", "7.70.467", "01.04.2024", "1 кв. 2024", kAbsent,
                               "http://example.ru/r.htm"}}));
  EXPECT_EQ(t.tl81.rowCount(), 0u);
}

TEST(TableReaders, APageWithoutTablesClearsTheListsAndLeavesOneLogLinePerReader) {
  test::TempDir dir;
  test::CurrentDirectory cwd(dir.path());
  ReadTables t;
  t.tl77.setCell(t.tl77.appendRow(), 0, "old");
  t.reglament.setCell(t.reglament.appendRow(), 0, "old");
  THTMLParser parser(THTMLParser::NoDownload{});
  ASSERT_TRUE(parser.LoadDocument(""));
  EXPECT_TRUE(parser.loaded());
  t.readFrom(parser);
  EXPECT_EQ(t.tl77.rowCount(), 0u);
  EXPECT_EQ(t.reglament.rowCount(), 0u);
  EXPECT_EQ(t.tl81.rowCount(), 0u);
  const std::string line = "Fail retriewe Fdoc.all.tags(\"table\") at line 46\r\n";
  EXPECT_EQ(line.size(), 49u);
  EXPECT_EQ(test::readFile(dir.file("log.log")), line + line + line);

  // So does a page of text and markup without a single table.
  ASSERT_TRUE(parser.LoadDocument(
      "<html><body><p>\xcd\xe5\xf2 \xe4\xe0\xed\xed\xfb\xf5</p></body></html>"));
  t.tl77.setCell(t.tl77.appendRow(), 0, "old");
  parser.ReadTable77(t.tl77);
  EXPECT_EQ(t.tl77.rowCount(), 0u);
  EXPECT_EQ(test::readFile(dir.file("log.log")), line + line + line + line);
}

TEST(TableReaders, ParserNotLoadedLeavesTheListsUntouched) {
  const THTMLParser parser(THTMLParser::NoDownload{});
  ASSERT_FALSE(parser.loaded());
  ReadTables t;
  for (ReleaseTable* table : {&t.tl77, &t.reglament, &t.tl81}) {
    test::addRow(*table, {"kept", std::nullopt, std::nullopt, "True"});
  }
  t.readFrom(parser);
  for (ReleaseTable* table : {&t.tl77, &t.reglament, &t.tl81}) {
    ASSERT_EQ(table->rowCount(), 1u);
    EXPECT_EQ(table->getCell(0, 0), "kept");
    EXPECT_EQ(table->getCell(0, 3), "True");
  }
}

TEST(TableReaders, ReadingAgainGivesTheSameRowsAndAppendsInPageOrder) {
  // Two page rows with the same name stay two list rows, in page order.
  test::PageItems items;
  for (int i = 0; i < 3; ++i) {
    items.t77.push_back({"d" + std::to_string(i), "same", "r", std::nullopt});
  }
  THTMLParser parser(THTMLParser::NoDownload{});
  ASSERT_TRUE(parser.LoadDocument(test::releasePageBytes(items)));
  ReleaseTable first(TableLayout::Platform);
  parser.ReadTable77(first);
  ReleaseTable second(TableLayout::Platform);
  second.setCell(second.appendRow(), 0, "stale");
  parser.ReadTable77(second);
  parser.ReadTable77(second);
  EXPECT_EQ(cellsOf(first), cellsOf(second));
  ASSERT_EQ(first.rowCount(), 3u);
  for (std::size_t r = 0; r < 3; ++r) {
    EXPECT_EQ(first.getCell(r, kPlatformColumns.name), "same");
    EXPECT_EQ(first.getCell(r, kPlatformColumns.date), "d" + std::to_string(r));
  }
}

TEST(ResolveLink, AsTheBrowserResolvesAnHref) {
  const std::string base = "http://www.varnel.ru/table_renew/index.php";
  // Expected values are a browser's href property for the same attribute and base.
  const std::pair<const char*, const char*> cases[] = {
      {"/table_renew/77/buh.htm", "http://www.varnel.ru/table_renew/77/buh.htm"},
      {"reglament/buh.htm", "http://www.varnel.ru/table_renew/reglament/buh.htm"},
      {" ../table_renew/77/old.htm?v=1&lang=ru ",
       "http://www.varnel.ru/table_renew/77/old.htm?v=1&lang=ru"},
      {"./a/../b.htm", "http://www.varnel.ru/table_renew/b.htm"},
      {"#top", "http://www.varnel.ru/table_renew/index.php#top"},
      {"", "http://www.varnel.ru/table_renew/index.php"},
      {"?q=1", "http://www.varnel.ru/table_renew/index.php?q=1"},
      {"a?", "http://www.varnel.ru/table_renew/a?"},
      {"/a?#", "http://www.varnel.ru/a?#"},
      {"?", "http://www.varnel.ru/table_renew/index.php?"},
      {"http://example.ru/a?#f", "http://example.ru/a?#f"},
      {"//other.example.ru/p", "http://other.example.ru/p"},
      {"HTTP://WWW.Example.RU:80/a", "http://www.example.ru/a"},
      {"/a b?c d#e f", "http://www.varnel.ru/a%20b?c%20d#e%20f"},
      {"/путь/файл.htm",
       "http://www.varnel.ru/%D0%BF%D1%83%D1%82%D1%8C/%D1%84%D0%B0%D0%B9%D0%BB.htm"},
      {"\\77\\buh.htm", "http://www.varnel.ru/77/buh.htm"},
      {"\n/x\ty.htm\n", "http://www.varnel.ru/xy.htm"},
      {"https://secure.example.ru:8443/r?x=\"y\"", "https://secure.example.ru:8443/r?x=%22y%22"},
      // Only the default ports of the schemes a browser knows are left out.
      {"ftp://Files.Example.ru:21/a/../b", "ftp://files.example.ru/b"},
      {"ws://h.example.ru:80/x", "ws://h.example.ru/x"},
      {"ftp://h.example.ru:2121/", "ftp://h.example.ru:2121/"},
      {"ldap://h.example.ru:389/", "ldap://h.example.ru:389/"},
      {"sftp://h.example.ru:22/", "sftp://h.example.ru:22/"},
      // Not resolvable by us: kept as written, which is also what a browser shows here.
      {"mailto:support@example.ru", "mailto:support@example.ru"},
      {"javascript:void(0)", "javascript:void(0)"},
      {"http://[bad", "http://[bad"},
  };
  for (const auto& [href, expected] : cases) {
    EXPECT_EQ(resolveLink(base, href), expected) << href;
  }
  EXPECT_EQ(resolveLink("not a url", "x.htm"), "x.htm");
}

// A page's links and its sheets resolve against its base URL, as in Chromium (the expected
// values are its a.href and the addresses it fetched for the same page served locally): the
// first base element with an href, anywhere in the tree, for the links; for a sheet, the
// base URL as it stood where the sheet's element is, since a browser fetches it as it parses.
TEST(DocumentBase, LinksAndSheetsResolveAgainstTheFirstBaseHref) {
  const std::string page = "http://www.varnel.ru/table_renew/index.php";
  const std::string sheets = "<link rel=stylesheet href=s.css><style>@import 'i.css';</style>";
  struct Case {
    const char* name;
    std::string head;  // the page's head
    std::string tail;  // after the tables, in the body
    std::string link;  // where the row's link "r.htm" leads
    std::vector<std::string> sheets;
  };
  const Case cases[] = {
      {"no base",
       sheets,
       "",
       "http://www.varnel.ru/table_renew/r.htm",
       {"http://www.varnel.ru/table_renew/s.css", "http://www.varnel.ru/table_renew/i.css"}},
      {"relative base",
       "<base href='77/'>" + sheets,
       "",
       "http://www.varnel.ru/table_renew/77/r.htm",
       {"http://www.varnel.ru/table_renew/77/s.css", "http://www.varnel.ru/table_renew/77/i.css"}},
      {"absolute base on the site",
       "<base href='http://WWW.varnel.ru/css/'>" + sheets,
       "",
       "http://www.varnel.ru/css/r.htm",
       {"http://www.varnel.ru/css/s.css", "http://www.varnel.ru/css/i.css"}},
      {"base on another site",
       "<base href='//other.example/x/'>" + sheets,
       "",
       "http://other.example/x/r.htm",
       {"http://other.example/x/s.css", "http://other.example/x/i.css"}},
      {"the first base with an href",
       "<base target=_blank><base href='77/'><base href='81/'>" + sheets,
       "",
       "http://www.varnel.ru/table_renew/77/r.htm",
       {"http://www.varnel.ru/table_renew/77/s.css", "http://www.varnel.ru/table_renew/77/i.css"}},
      // The anchors before it resolve against it too; the sheet before it does not.
      {"base in the body",
       "<link rel=stylesheet href=s.css>",
       "<base href='77/'><link rel=stylesheet href=t.css>",
       "http://www.varnel.ru/table_renew/77/r.htm",
       {"http://www.varnel.ru/table_renew/s.css", "http://www.varnel.ru/table_renew/77/t.css"}},
      // Chromium's base URL is then none at all: nothing relative resolves or loads.
      {"a base href that does not parse",
       "<base href='http://[bad/'>" + sheets,
       "",
       "r.htm",
       {"s.css", "i.css"}},
      {"a script base is ignored",
       "<base href=' JavaScript:x/'>" + sheets,
       "",
       "http://www.varnel.ru/table_renew/r.htm",
       {"http://www.varnel.ru/table_renew/s.css", "http://www.varnel.ru/table_renew/i.css"}},
      {"a data base is ignored",
       "<base href='data:text/html,x/'>" + sheets,
       "",
       "http://www.varnel.ru/table_renew/r.htm",
       {"http://www.varnel.ru/table_renew/s.css", "http://www.varnel.ru/table_renew/i.css"}},
      {"an empty base href",
       "<base href=''>" + sheets,
       "",
       "http://www.varnel.ru/table_renew/r.htm",
       {"http://www.varnel.ru/table_renew/s.css", "http://www.varnel.ru/table_renew/i.css"}},
      {"no base in a template or noscript",
       "<template><base href='77/'></template>" + sheets,
       "<noscript><base href='81/'></noscript>",
       "http://www.varnel.ru/table_renew/r.htm",
       {"http://www.varnel.ru/table_renew/s.css", "http://www.varnel.ru/table_renew/i.css"}},
  };
  test::PageItems items;
  items.t77 = {{"d", "n", "r", "r.htm"}, {"d", "n", "r", "HTTP://Example.RU/a"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> asked;
    auto loader = [&asked](std::string_view href, std::string_view base) {
      asked.push_back(resolveLink(std::string(base), std::string(href)));
      return std::optional<css::LoadedSheet>();
    };
    THTMLParser parser(THTMLParser::NoDownload{}, page, loader);
    ASSERT_TRUE(parser.LoadDocument(test::releasePageBytes(items, c.head) + c.tail));
    ReleaseTable tl77(TableLayout::Platform);
    parser.ReadTable77(tl77);
    ASSERT_EQ(tl77.rowCount(), 2u);
    EXPECT_EQ(tl77.getCell(0, kPlatformColumns.link), c.link);
    // An absolute link needs no base, whatever the page's is.
    EXPECT_EQ(tl77.getCell(1, kPlatformColumns.link), "http://example.ru/a");
    EXPECT_EQ(asked, c.sheets);
  }
}

TEST(ResolveLink, JoinsPlainLinksAsLibcurlResolvesThem) {
  // The quick join must give what the general resolution gives, for links it takes and
  // links it must leave to libcurl alike.
  const char* const bases[] = {
      "http://www.varnel.ru/table_renew/index.php",
      "HTTP://WWW.Varnel.RU:80/table_renew/index.php?t=1#top",
      "https://user:pw@example.ru:8443/a/b/",
      "http://example.ru",
      "file:///srv/pages/index.html",
      "not a url",
  };
  std::vector<std::string> hrefs;
  std::istringstream listed(
      "/table_renew/release.php?t=77&id=1 release.php?t=reg&id=2 / a/ a /a//b a/./b a/../b ./a "
      "../a . .. /a/.. /a/.?x=.. ?x //h/p a?b=c/../d /a+b,c;d!e$f*(g)'h~i a:b 1a:b a#b a%41 "
      "a\\b");
  for (std::string href; listed >> href;) {
    hrefs.push_back(href);
  }
  // And random ones over the characters that matter.
  const std::string_view alphabet = "a/.?=&#:%+ \\";
  std::uint32_t seed = 12345;
  for (int i = 0; i < 2000; ++i) {
    std::string href;
    const int length = 1 + i % 9;
    for (int k = 0; k < length; ++k) {
      seed = seed * 1103515245u + 12345u;
      href += alphabet[(seed >> 16) % alphabet.size()];
    }
    hrefs.push_back(href);
  }
  for (const char* base : bases) {
    for (const std::string& href : hrefs) {
      EXPECT_EQ(resolveLink(base, href), resolveLinkWithLibcurl(base, href))
          << base << " + " << href;
    }
  }
}

}  // namespace
}  // namespace varnel
