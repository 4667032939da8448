// SPDX-License-Identifier: GPL-3.0-or-later
// The rendered text as the real helper reads it, under its system call filter: whatever the
// styled read needs lazily (ICU's case mappings and their locks for text-transform) must work
// there as it does in a process without the filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "page/html_parser.h"
#include "parser/page_fetch.h"
#include "parser/release_table_url.h"
#include "support/fetch_helper.h"
#include "support/table_cells.h"
#include "support/temp_dir.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;

// The CSS corpus: every property the reader honours, text-transform with each case keyword
// and each language that has rules of its own (tr, az, lt, el, nl).
std::vector<fs::path> corpusPages() {
  std::vector<fs::path> pages;
  for (const fs::directory_entry& entry :
       fs::directory_iterator(fs::path(VARNEL_TEST_DATA_DIR) / "css")) {
    if (entry.path().extension() == ".html") {
      pages.push_back(entry.path());
    }
  }
  std::sort(pages.begin(), pages.end());
  return pages;
}

TEST(InnerTextConfined, TheHelperReadsEveryStyledPageAsTheProcessWithoutFilterDoes) {
  test::TempDir dir;
  test::CurrentDirectory cwd{dir.path()};
  const std::vector<fs::path> pages = corpusPages();
  ASSERT_TRUE(std::any_of(pages.begin(), pages.end(),
                          [](const fs::path& p) { return p.stem() == "text-transform"; }));
  for (const fs::path& page : pages) {
    SCOPED_TRACE(page.filename().string());
    THTMLParser inProcess(THTMLParser::NoDownload{});
    ASSERT_TRUE(inProcess.LoadDocument(test::readFile(page.string())));

    PollWaiter waiter;
    const auto helper = fetchPage(
        fileRequest(test::builtFetchHelper(), page.string(), ReleaseTableURL()), waiter);
    ASSERT_TRUE(helper->loaded()) << helper->answer().failure;
    EXPECT_TRUE(test::ReadTables(*helper) == test::ReadTables(inProcess));
  }
}

}  // namespace
}  // namespace varnel
