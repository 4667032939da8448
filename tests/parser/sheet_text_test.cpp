// SPDX-License-Identifier: GPL-3.0-or-later
#include "fetch/sheet_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnel {
namespace {

// "Б" in each encoding the cases use.
const std::string kCp1251 = "\xC1";
// Expected texts spell the letter this way whatever the input's encoding, since the decoder's
// output is UTF-8: U+0411 is 0x10 and 0x11 in six-bit halves, hence D0 91.
const std::string kUtf8 = "\xD0\x91";

TEST(SheetText, DecodedByBomThenContentTypeThenCharsetRuleElseThePagesEncoding) {
  struct Case {
    const char* what;
    // May hold zero bytes, so the UTF-16 cases build it with an explicit length. From the bare
    // literal, FF FE 11 04 41 00 would stop before its final zero and leave half a code unit.
    std::string bytes;
    std::string contentType;
    std::string text;
  };
  // Replacement marks are counted exactly. In the bad UTF-8 case FF gives one, the cut-off E2 82
  // one, and ED A0 80, an encoded surrogate, one for each byte: five in all. In the last case D800
  // without its partner gives one and the leftover 41 another.
  const std::vector<Case> cases = {
      {"nothing said: Windows-1251", "a::after{content:'" + kCp1251 + "'}", "text/css",
       "a::after{content:'" + kUtf8 + "'}"},
      {"a UTF-8 mark outranks every label", "\xEF\xBB\xBF" + kUtf8, "text/css; charset=cp1251",
       kUtf8},
      {"UTF-16LE by its mark", std::string("\xFF\xFE\x11\x04\x41\x00", 6), "", kUtf8 + "A"},
      {"UTF-16BE by its mark", std::string("\xFE\xFF\x04\x11\xD8\x3D\xDE\x00", 8), "",
       kUtf8 + "\xF0\x9F\x98\x80"},
      {"the Content-Type's charset outranks @charset", "@charset \"windows-1251\";" + kUtf8,
       "text/css; charset=\"UTF-8\"", "@charset \"windows-1251\";" + kUtf8},
      {"@charset", "@charset \"utf-8\";" + kUtf8, "text/css", "@charset \"utf-8\";" + kUtf8},
      {"@charset naming UTF-16 means UTF-8", "@charset \"utf-16\";" + kUtf8, "",
       "@charset \"utf-16\";" + kUtf8},
      {"@charset only in its exact form", "@charset 'utf-8';" + kCp1251, "",
       "@charset 'utf-8';" + kUtf8},
      {"@charset only at the very start", " @charset \"utf-8\";" + kCp1251, "",
       " @charset \"utf-8\";" + kUtf8},
      {"an unknown label counts as none", "x" + kCp1251, "text/css; charset=x-klingon",
       "x" + kUtf8},
      {"Latin-1 as Windows-1252", "\x80\xE9", "text/css; charset=ISO-8859-1",
       "\xE2\x82\xAC\xC3\xA9"},
      {"bad UTF-8 as U+FFFD, each bad part once", "a\xFF\xE2\x82z\xED\xA0\x80",
       "text/css;charset=utf-8", "a\xEF\xBF\xBD\xEF\xBF\xBDz\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"a lone surrogate and an odd byte in UTF-16", std::string("\xFF\xFE\x00\xD8\x41", 5), "",
       "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decodeStyleSheet(c.bytes, c.contentType), c.text) << c.what;
  }
}

}  // namespace
}  // namespace varnel
