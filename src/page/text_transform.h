// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CSS text-transform over UTF-8 text, through ICU: Unicode's full case mappings with the
// rules of the text's language. ICU is touched only when a transform is asked for, and by
// continuesWord for characters beyond ASCII and the basic Cyrillic block.

#include <cstdint>
#include <string>
#include <string_view>

namespace varnel::text_transform {

enum class Case : std::uint8_t { None, Upper, Lower, Capitalize };

// A computed text-transform: at most one case keyword, and the width and kana keywords.
struct Transform {
  Case letterCase = Case::None;
  bool fullWidth = false;
  bool fullSizeKana = false;
  bool mathAuto = false;

  bool any() const noexcept {
    return letterCase != Case::None || fullWidth || fullSizeKana || mathAuto;
  }
  bool operator==(const Transform&) const = default;
};

// Whether the character before a piece of text leaves the piece's first letter inside a word
// (for capitalize): a letter, a digit, a mark's base or a connector before it does.
bool continuesWord(std::uint32_t codePoint);

// The piece transformed; `language` is a BCP 47 tag (the element's lang), empty when none.
// `wordBefore` says whether the text before the piece ends inside a word.
std::string apply(std::string_view utf8, const Transform& transform, std::string_view language,
                  bool wordBefore);

}  // namespace varnel::text_transform
