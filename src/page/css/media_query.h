// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Media Queries Level 4, answered as headless Chromium answers them for the page it opens:
// a screen whose viewport is 780 x 437 CSS px (its 800 x 600 window less the browser's
// frame), at 1 dppx, with no pointer and no hover. Private to the style engine.

#include <span>
#include <string_view>

#include "page/css/tokenizer.h"

namespace varnel::css {

struct Viewport {
  double width = 780;
  double height = 437;
  double deviceWidth = 800;
  double deviceHeight = 600;
  double dppx = 1;
};

// Whether the comma-separated list matches: an empty list matches, a query that does not
// parse counts as "not all", an unknown feature as unknown (false unless an "or" rescues it).
bool matchesMediaQueryList(std::span<const Token> tokens, const Viewport& viewport = {});

// The same for the text of a media attribute.
bool matchesMediaAttribute(std::string_view text, const Viewport& viewport = {});

}  // namespace varnel::css
