// SPDX-License-Identifier: GPL-3.0-or-later
#include "parser/page_answer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnel {
namespace {

PageAnswer sampleAnswer() {
  PageAnswer answer;
  answer.loaded = true;
  // Absent and empty cells, line ends and bytes that look like the format's own lines.
  answer.tables[0] = {{"Buh", "7.70.500", "", std::nullopt, " "},
                      {"a\nb\n-\nend\n", std::nullopt, "0", std::nullopt, std::nullopt}};
  answer.tables[1] = {{"Отчетность", "2.0", "01.02.2024", "1 кв.", std::nullopt, "http://x/"}};
  answer.tables[2] = {};
  answer.missingSheets = {{"http://x/a.css", "HTTP status 404"}, {"http://y/\nend\n", ""}};
  answer.unnamedMissingSheets = 3;
  return answer;
}

TEST(PageAnswer, EveryAnswerComesBackAsItWas) {
  PageAnswer failed;
  failed.failure = "Couldn't connect to server";
  PageAnswer empty;
  empty.loaded = true;
  empty.noTables = true;
  // The default-constructed answer is included too, so an answer with nothing set must also
  // survive the trip.
  for (const PageAnswer& answer : {sampleAnswer(), failed, empty, PageAnswer{}}) {
    std::string error;
    const std::optional<PageAnswer> decoded = decodePageAnswer(encodePageAnswer(answer), error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(*decoded, answer);
  }
}

TEST(PageAnswer, EveryCutAnswerIsRefused) {
  const std::string bytes = encodePageAnswer(sampleAnswer());
  // Starts at the empty input and stops one byte short of the full answer, so even a missing final
  // line feed must be noticed.
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    std::string error;
    EXPECT_FALSE(decodePageAnswer(std::string_view(bytes).substr(0, length), error))
        << "cut at " << length;
    EXPECT_FALSE(error.empty());
  }
}

TEST(PageAnswer, MalformedAnswersAreRefusedWithAReason) {
  const std::string good = encodePageAnswer(sampleAnswer());
  auto replaced = [&good](const std::string& from, const std::string& to) {
    std::string bytes = good;
    const std::size_t at = bytes.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return bytes.replace(at, from.size(), to);
  };
  PageAnswer rowsWithoutPage = sampleAnswer();
  rowsWithoutPage.loaded = false;
  rowsWithoutPage.missingSheets.clear();
  rowsWithoutPage.unnamedMissingSheets = 0;
  PageAnswer rowsWithoutTables = sampleAnswer();
  rowsWithoutTables.noTables = true;
  PageAnswer sheetsWithoutPage;
  sheetsWithoutPage.unnamedMissingSheets = 1;
  const std::vector<std::pair<const char*, std::string>> cases = {
      // What a helper of the build before the style sheets would answer.
      {"another version", replaced("varnel-page-answer 2\n", "varnel-page-answer 1\n")},
      {"a flag of 2", replaced("loaded 1\n", "loaded 2\n")},
      {"a length with a leading zero", replaced("\n3\nBuh", "\n03\nBuh")},
      {"a negative length", replaced("\n3\nBuh", "\n-3\nBuh")},
      {"a length past the end", replaced("\n3\nBuh", "\n999999\nBuh")},
      {"a longer text than its length", replaced("\n8\n7.70.500\n", "\n7\n7.70.500\n")},
      {"a number too long", replaced("table 2 5\n", "table 1000000000000 5\n")},
      {"a platform table with six columns", replaced("table 2 5\n", "table 2 6\n")},
      {"a missing table", replaced("table 0 5\nsheets", "sheets")},
      {"no sheets line", replaced("sheets 2 3\n", "")},
      {"sheets without their count", replaced("sheets 2 3\n", "sheets 2\n")},
      {"fewer sheets than counted", replaced("sheets 2 3\n", "sheets 3 3\n")},
      {"more sheets named than the cap", replaced("sheets 2 3\n", "sheets 17 3\n")},
      {"a sheet's address that is not UTF-8", replaced("http://x/a.css", "http://x/\xe9.css")},
      {"missing sheets of a page that did not load", encodePageAnswer(sheetsWithoutPage)},
      {"bytes after the end", good + "x"},
      {"no end line", good.substr(0, good.size() - 4) + "fin\n"},
      {"a cell that is not UTF-8", replaced("\n3\n2.0\n", "\n3\n\xff.0\n")},
      {"an overlong UTF-8 form", replaced("\n3\n2.0\n",
                                          "\n3\n\xc0\xae"
                                          "0\n")},
      {"rows of a page that did not load", encodePageAnswer(rowsWithoutPage)},
      {"rows of a page without tables", encodePageAnswer(rowsWithoutTables)},
      {"over the cap", std::string(kMaxAnswerBytes + 1, 'x')},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    std::string error;
    EXPECT_FALSE(decodePageAnswer(bytes, error));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace varnel
