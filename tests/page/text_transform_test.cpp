// SPDX-License-Identifier: GPL-3.0-or-later
#include "page/text_transform.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <cstdint>

namespace varnel {
namespace {

// ASCII and the basic Cyrillic letters are answered without ICU: the answer must be the one
// Unicode's general categories give, on both sides of those ranges too.
TEST(TextTransformTest, WhatContinuesAWordIsALetterDigitMarkOrConnector) {
  for (std::uint32_t c = 0; c < 0x800; ++c) {
    const auto category = U_GET_GC_MASK(static_cast<UChar32>(c));
    const bool expected =
        (category & (U_GC_L_MASK | U_GC_M_MASK | U_GC_ND_MASK | U_GC_PC_MASK)) != 0;
    EXPECT_EQ(text_transform::continuesWord(c), expected) << std::hex << "U+" << c;
  }
}

}  // namespace
}  // namespace varnel
