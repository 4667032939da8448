// SPDX-License-Identifier: GPL-3.0-or-later
#include "page/cp1251.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace varnel {
namespace {

// The C library's own CP1251 converter, as an independent reference.
std::string iconvDecode(char byte) {
  iconv_t cd = iconv_open("UTF-8", "CP1251");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    return "?";
  }
  char in[1] = {byte};
  char out[8] = {};
  char* inPtr = in;
  char* outPtr = out;
  size_t inLeft = 1;
  size_t outLeft = sizeof out;
  const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) {
    return "?";
  }
  return std::string(out, sizeof out - outLeft);
}

TEST(Cp1251, EveryByteAsTheCLibraryDecodesIt) {
  for (int b = 0; b < 256; ++b) {
    if (b == 0x98) {
      continue;  // undefined in the code page; the C library refuses it
    }
    const char byte = static_cast<char>(b);
    EXPECT_EQ(decodeWindows1251(std::string(1, byte)), iconvDecode(byte)) << "byte " << b;
  }
}

TEST(Cp1251, UndefinedByteDecodesAsBrowsersDo) { EXPECT_EQ(decodeWindows1251("\x98"), "\u0098"); }

TEST(Cp1251, MixedTextAndGrowth) {
  EXPECT_EQ(decodeWindows1251(""), "");
  EXPECT_EQ(decodeWindows1251("1\xD1\x20\xCF\xF0\xE5\xE4\xEF\xF0\xE8\xFF\xF2\xE8\xE5 \xA8\xB8\xB9"),
            "1С Предприятие Ёё№");
  EXPECT_EQ(decodeWindows1251(std::string("\0a", 2)), std::string("\0a", 2));
  // Three-byte characters only (…, €), more than the first guess of the output size holds.
  std::string in;
  std::string expected;
  for (int i = 0; i < 10000; ++i) {
    in += "\x85\x88";
    expected += "…€";
  }
  EXPECT_EQ(decodeWindows1251(in), expected);
}

}  // namespace
}  // namespace varnel
