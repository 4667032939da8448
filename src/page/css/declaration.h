// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One declaration of a property that changes the text, checked against the property's
// grammar as the browser checks it, and the custom properties that var() reads.
// Private to the style engine.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "page/css/author_style.h"
#include "page/css/tokenizer.h"

namespace varnel::css {

// Which grammar a value is read with: a longhand's own, or a shorthand's that reaches it.
enum class Grammar : std::uint8_t {
  Display,
  Visibility,
  WhiteSpaceCollapse,
  TextTransform,
  Position,
  Float,
  Content,
  TextWrapMode,
  UnicodeBidi,
  WhiteSpace,      // the shorthand: its white-space-collapse part
  WhiteSpaceWrap,  // the same shorthand: its text-wrap-mode part
  TextWrap,        // the text-wrap shorthand: its text-wrap-mode part
  All,         // only the CSS-wide keywords
  Custom,      // a custom property: any value
};

struct Declaration {
  // Canonical keywords (static text); the value as written when pending or custom.
  std::string_view value;
  std::string_view name;  // a custom property's name ("--x"), else empty
  Property property = Property::Display;
  Grammar grammar = Grammar::Display;
  bool important = false;
  bool pending = false;  // holds var(): read once the custom properties are known
};

// The declarations "name: value" gives, with the value's tokens (whitespace trimmed, without
// !important) and the text they came from; nothing for a property the reader does not know
// or a value its grammar refuses. A shorthand gives one declaration per longhand it sets.
// True when the declaration is valid (also for a property that sets none of ours: "all"
// always sets ours, custom properties are valid with any value).
bool readDeclaration(std::string_view name, std::span<const Token> value, std::string_view text,
                     bool important, std::vector<Declaration>& out);

// Whether the reader supports "name: value", for @supports.
bool supportsDeclaration(std::string_view name, std::span<const Token> value);

// The value read with the grammar: a CSS-wide keyword as it stands ("revert-layer"
// included), else the canonical keywords; nothing when invalid.
std::optional<std::string_view> readValue(Grammar grammar, std::span<const Token> value);

// Whether the tokens hold a var() anywhere.
bool hasVar(std::span<const Token> value);

}  // namespace varnel::css
