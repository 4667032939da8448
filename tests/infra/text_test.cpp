// SPDX-License-Identifier: GPL-3.0-or-later
#include "infra/text.h"

#include <gtest/gtest.h>

#include <string_view>

namespace varnel {
namespace {

TEST(Text, OnlyTheAsciiLettersHaveACase) {
  struct Case {
    std::string_view a;
    std::string_view b;
    bool equal;
  };
  const Case cases[] = {
      {"SETTINGS", "settings", true},
      {"SkinName", "sKINnAME", true},
      {"", "", true},
      {"AutoRun", "AutoRu", false},
      {"@[`{", "`{@[", false},  // the neighbours of A-Z and a-z are no letters
      {"Z", "z", true},
      // Bytes above 127 stay as they are, whatever the locale: a Windows-1251 and a UTF-8
      // capital against their small letters, and Latin-1 À/à.
      {"\xC0", "\xE0", false},
      {"Д", "д", false},
      {"Д", "Д", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(equalsIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
  }
  EXPECT_EQ(asciiLower('\xC0'), '\xC0');
  EXPECT_EQ(asciiLowered("WWW.Пример.RU \xC0"), "www.Пример.ru \xC0");
}

TEST(Text, PrefixesIgnoreAsciiCase) {
  EXPECT_TRUE(startsWithIgnoringAsciiCase("HTTPS://host/", "https://"));
  EXPECT_TRUE(startsWithIgnoringAsciiCase("http://", "http://"));
  EXPECT_FALSE(startsWithIgnoringAsciiCase("http:/", "http://"));
  EXPECT_FALSE(startsWithIgnoringAsciiCase("ftp://host/", "http://"));
}

TEST(Text, Utf8ContinuationBytes) {
  const std::string_view text = "aД€😀";  // one, two, three and four bytes
  std::size_t starts = 0;
  for (const char byte : text) {
    starts += isUtf8Continuation(byte) ? 0 : 1;
  }
  EXPECT_EQ(starts, 4u);
  EXPECT_EQ(text.size(), 10u);
}

}  // namespace
}  // namespace varnel
