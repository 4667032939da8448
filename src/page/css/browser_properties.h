// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the browser knows beyond the properties that change the text, for @supports: the names
// of its properties and its colour keywords. Private to the style engine.

#include <string_view>

namespace varnel::css {

// Whether the browser has a property of this name (ASCII case ignored); custom properties
// are not in it.
bool isBrowserProperty(std::string_view name);

// Whether the keyword names a colour: "red", "transparent", "currentcolor", "Canvas", ...
bool isColorKeyword(std::string_view name);

}  // namespace varnel::css
