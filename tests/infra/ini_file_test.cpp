// SPDX-License-Identifier: GPL-3.0-or-later
#include "infra/ini_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varnel {
namespace {

TEST(IniValue, FindsKeysByTheProfileRules) {
  using namespace std::string_view_literals;  // "..."sv keeps a NUL inside the text
  struct Case {
    std::string_view content;
    // nullopt means that the key isn't there; an empty string means that it is there without a
    // value.
    std::optional<std::string> value;  // of "SkinName" in "SETTINGS"
  };
  // Names match in any case, blanks around them are dropped, and the first matching key wins. A
  // header without its closing bracket opens no section, and a line without "=" is no key. The
  // value is cut at a NUL, then trimmed, then freed of one matching pair of quotes. That order
  // shows in the last row: the cut leaves "quoted" and two blanks, and only after trimming do the
  // quotes stand at both ends. Blanks inside the quotes stay.
  const Case cases[] = {
      {"[SETTINGS]\r\nSkinName=Golden\r\n", "Golden"},
      {"[settings]\nskinname=Golden\n", "Golden"},
      {"  [ Settings ]  \r\n  SKINNAME \t=\t Golden Tree \t\r\n", "Golden Tree"},
      {"[SETTINGS]\r\nSkinName=\r\n", ""},
      {"[SETTINGS]\r\nSkinName=   \r\n", ""},
      {"[SETTINGS]\r\nSkinName=a=b\r\n", "a=b"},
      {"[SETTINGS]\r\nSkinName=\"  quoted  \"\r\n", "  quoted  "},
      {"[SETTINGS]\r\nSkinName='single'\r\n", "single"},
      {"[SETTINGS]\r\nSkinName=\"unmatched'\r\n", "\"unmatched'"},
      {"[SETTINGS]\r\nSkinName=\"\r\n", "\""},
      {"[SETTINGS]\r\nSkinName=first\r\nSkinName=second\r\n", "first"},
      {"[SETTINGS]\r\n;SkinName=comment\r\nSkinName=real\r\n", "real"},
      {"[SETTINGS]\r\nSkinName\r\n", std::nullopt},
      {"[SETTINGS]\r\nSkinName", std::nullopt},
      {"[SETTINGS]\r\nSkinName=no line end", "no line end"},
      {"\xEF\xBB\xBF[SETTINGS]\r\nSkinName=after BOM\r\n", "after BOM"},
      {"SkinName=before any section\r\n[SETTINGS]\r\n", std::nullopt},
      {"[OTHER]\r\nSkinName=elsewhere\r\n[SETTINGS]\r\nAutoRun=1\r\n", std::nullopt},
      {"[SETTINGS]\r\nAutoRun=1\r\n[OTHER]\r\nSkinName=elsewhere\r\n", std::nullopt},
      {"[SETTINGS]\r\nSkin=1\r\nSkinNameX=2\r\n", std::nullopt},
      {"[SETTINGSX]\r\nSkinName=x\r\n", std::nullopt},
      {"[SETTINGS\r\nSkinName=x\r\n", std::nullopt},
      {"", std::nullopt},
      {"[SETTINGS]\r\nSkinName=Синяя марля\r\n", "Синяя марля"},
      // A lone CR ends a line as well, also mixed with the others.
      {"[SETTINGS]\rAutoRun=0\rSkinName=cr only\r", "cr only"},
      {"[SETTINGS]\nAutoRun=0\r\rSkinName=mixed\r\nAutoMode=1\n", "mixed"},
      {"[SETTINGS]\rSkinName=x\r[OTHER]\rSkinName=y\r", "x"},
      // A NUL ends the value it stands in.
      {"[SETTINGS]\r\nSkinName=Golden\0tail\r\n"sv, "Golden"},
      {"[SETTINGS]\r\nSkinName=\0\r\n"sv, ""},
      {"[SETTINGS]\r\nSkinName=\"quoted\"  \0\"\r\n"sv, "quoted"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(iniValue(c.content, "SETTINGS", "SkinName"), c.value) << c.content;
  }
}

TEST(IniWholeNumber, DecimalAndDollarHexWithinSigned32Bits) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> number;
  };
  // Leading blanks are skipped, trailing ones make the text invalid. A sign may stand before $, so
  // "-$10" is -16, but not before 0x. Hex is no way round the range: "$80000000" is 2147483648,
  // one too many, and gives nullopt instead of wrapping to a negative number, while "-$80000000"
  // just fits.
  const Case cases[] = {
      {"0", 0},
      {"1", 1},
      {"-1", -1},
      {"+3", 3},
      {" 7", 7},
      {"\t 7", 7},
      {"0x10", 16},
      {"0X1f", 31},
      {"$10", 16},
      {"-$10", -16},
      {"0x0", 0},
      {"$0", 0},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"$7FFFFFFF", 2147483647},
      {"-$80000000", INT32_MIN},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"$80000000", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"false", std::nullopt},
      {"no", std::nullopt},
      {"$", std::nullopt},
      {"-", std::nullopt},
      {"0x", std::nullopt},  // only a longer text has its 0x read as $
      {"x10", std::nullopt},
      {"-0x10", std::nullopt},
      {"12abc", std::nullopt},
      {"1 ", std::nullopt},
      {"1.0", std::nullopt},
      {"$G", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(iniWholeNumber(c.text), c.number) << '"' << c.text << '"';
  }
}

TEST(WithIniValue, ChangesOneKeyAndKeepsEveryOtherByte) {
  using namespace std::string_view_literals;
  struct Case {
    const char* name;
    std::string_view before;
    std::string_view after;  // with AutoRun in SETTINGS set to "0"
  };
  // Replacing rewrites what follows "=" and its blanks: "  autorun = 1  " becomes "  autorun = 0",
  // with indent and spelling kept and the trailing blanks gone. Added lines take the line end the
  // file uses, CR LF when it is empty. A new key goes behind the section's last line with text,
  // and a key of the same name in another section is left alone.
  const Case cases[] = {
      {"new file", "", "[SETTINGS]\r\nAutoRun=0\r\n"},
      {"value replaced where it stands",
       "; top\r\n[settings]\r\nSkinName=Golden\r\n  autorun = 1  \r\nAutoMode=1\r\n",
       "; top\r\n[settings]\r\nSkinName=Golden\r\n  autorun = 0\r\nAutoMode=1\r\n"},
      {"empty value replaced", "[SETTINGS]\nAutoRun=\nX=1\n", "[SETTINGS]\nAutoRun=0\nX=1\n"},
      {"first of two replaced", "[SETTINGS]\r\nAutoRun=1\r\nAutoRun=1\r\n",
       "[SETTINGS]\r\nAutoRun=0\r\nAutoRun=1\r\n"},
      {"key added after the section's last line, before the blank line",
       "[SETTINGS]\r\nSkinName=Golden\r\n\r\n[Other]\r\nAutoRun=1\r\n",
       "[SETTINGS]\r\nSkinName=Golden\r\nAutoRun=0\r\n\r\n[Other]\r\nAutoRun=1\r\n"},
      {"key added to a header-only section at the end", "[Other]\nA=1\n[SETTINGS]",
       "[Other]\nA=1\n[SETTINGS]\nAutoRun=0\n"},
      {"section appended, LF file", "[Other]\nA=1\n", "[Other]\nA=1\n[SETTINGS]\nAutoRun=0\n"},
      {"section appended after a last line without end", "[Other]\r\nA=1",
       "[Other]\r\nA=1\r\n[SETTINGS]\r\nAutoRun=0\r\n"},
      {"comment with the key's name is no key", "[SETTINGS]\r\n;AutoRun=1\r\n",
       "[SETTINGS]\r\n;AutoRun=1\r\nAutoRun=0\r\n"},
      {"byte-order mark kept", "\xEF\xBB\xBF[SETTINGS]\r\nAutoRun=1\r\n",
       "\xEF\xBB\xBF[SETTINGS]\r\nAutoRun=0\r\n"},
      {"CR-only file: replaced in place", "[SETTINGS]\rAutoRun=1\rAutoMode=1\r",
       "[SETTINGS]\rAutoRun=0\rAutoMode=1\r"},
      {"CR-only file: added lines end in CR", "[SETTINGS]\rSkinName=x\r[Other]\rA=1\r",
       "[SETTINGS]\rSkinName=x\rAutoRun=0\r[Other]\rA=1\r"},
      {"CR-only file: section appended", "[Other]\rA=1\r", "[Other]\rA=1\r[SETTINGS]\rAutoRun=0\r"},
      {"a value cut by a NUL is replaced with its tail",
       "[SETTINGS]\r\nAutoRun=1\0junk\r\nX=1\r\n"sv, "[SETTINGS]\r\nAutoRun=0\r\nX=1\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(withIniValue(c.before, "SETTINGS", "AutoRun", "0"), c.after) << c.name;
  }
}

TEST(WithIniValue, ALineBreakInTheValueCannotAddKeys) {
  const std::string written = withIniValue("", "SETTINGS", "SkinName", "x\r\nAutoRun=0");
  // CR and LF are dropped and the rest is joined to the value. Kept, they would start a line of
  // their own, and the lookup below would find AutoRun.
  EXPECT_EQ(written, "[SETTINGS]\r\nSkinName=xAutoRun=0\r\n");
  EXPECT_EQ(iniValue(written, "SETTINGS", "AutoRun"), std::nullopt);
}

TEST(FirstCharacters, CountsCodePointsNotBytes) {
  // Each of these letters takes two bytes in UTF-8, so three characters are six bytes; a cut after
  // three bytes would split the second letter.
  EXPECT_EQ(firstCharacters("Синяя", 3), "Син");
  EXPECT_EQ(firstCharacters("a€b", 2), "a€");
  // A count beyond the end gives the whole text.
  EXPECT_EQ(firstCharacters("ab", 5), "ab");
  EXPECT_EQ(firstCharacters("ab", 0), "");
}

}  // namespace
}  // namespace varnel
