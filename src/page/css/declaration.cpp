// SPDX-License-Identifier: GPL-3.0-or-later
#include "page/css/declaration.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "infra/text.h"
#include "page/css/browser_properties.h"
#include "page/css/syntax.h"

namespace varnel::css {

namespace {

// The idents of a value of keywords only; nothing when anything else is in it.
bool keywordsOf(std::span<const Token> value, std::vector<std::string_view>& words,
                std::size_t most) {
  for (const Token& token : value) {
    if (isWhitespace(token)) {
      continue;
    }
    if (token.type != TokenType::Ident || words.size() == most) {
      return false;
    }
    words.push_back(token.value);
  }
  return !words.empty();
}

std::optional<std::string_view> oneOf(std::string_view word,
                                      std::span<const std::string_view> keywords) {
  for (const std::string_view keyword : keywords) {
    if (equalsIgnoringAsciiCase(word, keyword)) {
      return keyword;
    }
  }
  return std::nullopt;
}

std::optional<std::string_view> singleKeyword(std::span<const Token> value,
                                              std::span<const std::string_view> keywords) {
  std::vector<std::string_view> words;
  if (!keywordsOf(value, words, 1)) {
    return std::nullopt;
  }
  return oneOf(words[0], keywords);
}

constexpr std::array<std::string_view, 5> kCssWide = {"inherit", "initial", "unset", "revert",
                                                      "revert-layer"};

// Keywords display takes only alone, as Chromium serializes them.
constexpr std::array<std::string_view, 17> kDisplayAlone = {
    "contents",           "none",          "inline-block",    "inline-table",
    "inline-flex",        "inline-grid",   "table-row-group", "table-header-group",
    "table-footer-group", "table-row",     "table-cell",      "table-column-group",
    "table-column",       "table-caption", "ruby-text",       "-webkit-box",
    "-webkit-inline-box"};

// display: [<display-outside> || <display-inside>] | <display-listitem> | the rest, in the
// shortest form Chromium gives for the computed value.
std::optional<std::string_view> readDisplay(std::span<const Token> value) {
  std::vector<std::string_view> words;
  if (!keywordsOf(value, words, 3)) {
    return std::nullopt;
  }
  if (words.size() == 1) {
    if (const auto alone = oneOf(words[0], kDisplayAlone)) {
      return alone;
    }
  }
  std::string_view outside;
  std::string_view inside;
  bool listItem = false;
  for (const std::string_view word : words) {
    if (const auto o = oneOf(word, std::array<std::string_view, 2>{"block", "inline"})) {
      if (!outside.empty()) return std::nullopt;
      outside = *o;
    } else if (const auto i =
                   oneOf(word, std::array<std::string_view, 7>{"flow", "flow-root", "table", "flex",
                                                               "grid", "ruby", "math"})) {
      if (!inside.empty()) return std::nullopt;
      inside = *i;
    } else if (equalsIgnoringAsciiCase(word, "list-item")) {
      if (listItem) return std::nullopt;
      listItem = true;
    } else {
      return std::nullopt;
    }
  }
  const bool inlineOutside = outside == "inline";
  if (listItem) {
    if (inside.empty() || inside == "flow") {
      return inlineOutside ? "inline list-item" : "list-item";
    }
    if (inside == "flow-root") {
      return inlineOutside ? "inline flow-root list-item" : "flow-root list-item";
    }
    return std::nullopt;
  }
  if (inside.empty() || inside == "flow") {
    return inlineOutside ? "inline" : "block";
  }
  if (inside == "ruby") {
    return outside == "block" ? "block ruby" : "ruby";
  }
  if (inside == "math") {
    return outside == "block" ? "block math" : "math";
  }
  if (inside == "flow-root") {
    return inlineOutside ? "inline-block" : "flow-root";
  }
  if (inside == "table") {
    return inlineOutside ? "inline-table" : "table";
  }
  if (inside == "flex") {
    return inlineOutside ? "inline-flex" : "flex";
  }
  return inlineOutside ? "inline-grid" : "grid";
}

constexpr std::array<std::string_view, 4> kCollapse = {"collapse", "preserve", "preserve-breaks",
                                                       "break-spaces"};

constexpr std::array<std::string_view, 2> kWrapMode = {"wrap", "nowrap"};

// white-space: normal | pre | nowrap | pre-wrap | break-spaces | pre-line |
// <'white-space-collapse'> || <'text-wrap-mode'>; its white-space-collapse part, or with
// `wrapPart` its text-wrap-mode part.
std::optional<std::string_view> readWhiteSpace(std::span<const Token> value, bool wrapPart) {
  std::vector<std::string_view> words;
  if (!keywordsOf(value, words, 2)) {
    return std::nullopt;
  }
  if (words.size() == 1) {
    struct Legacy {
      std::string_view keyword, collapse, wrap;
    };
    static constexpr std::array<Legacy, 6> kLegacy = {{
        {"normal", "collapse", "wrap"},
        {"pre", "preserve", "nowrap"},
        {"nowrap", "collapse", "nowrap"},
        {"pre-wrap", "preserve", "wrap"},
        {"break-spaces", "break-spaces", "wrap"},
        {"pre-line", "preserve-breaks", "wrap"},
    }};
    for (const Legacy& legacy : kLegacy) {
      if (equalsIgnoringAsciiCase(words[0], legacy.keyword)) {
        return wrapPart ? legacy.wrap : legacy.collapse;
      }
    }
  }
  std::optional<std::string_view> collapse;
  std::optional<std::string_view> wrap;
  for (const std::string_view word : words) {
    if (const auto c = oneOf(word, kCollapse)) {
      if (collapse) return std::nullopt;
      collapse = c;
    } else if (const auto w = oneOf(word, kWrapMode)) {
      if (wrap) return std::nullopt;
      wrap = w;
    } else {
      return std::nullopt;
    }
  }
  return wrapPart ? wrap.value_or("wrap") : collapse.value_or("collapse");
}

// text-wrap: <'text-wrap-mode'> || <'text-wrap-style'>; its text-wrap-mode part.
std::optional<std::string_view> readTextWrap(std::span<const Token> value) {
  std::vector<std::string_view> words;
  if (!keywordsOf(value, words, 2)) {
    return std::nullopt;
  }
  constexpr std::array<std::string_view, 4> kStyle = {"auto", "balance", "stable", "pretty"};
  std::optional<std::string_view> mode;
  bool style = false;
  for (const std::string_view word : words) {
    if (const auto m = oneOf(word, kWrapMode)) {
      if (mode) return std::nullopt;
      mode = m;
    } else if (oneOf(word, kStyle)) {
      if (style) return std::nullopt;
      style = true;
    } else {
      return std::nullopt;
    }
  }
  return mode.value_or("wrap");
}

// Calls visit(first, end) for each component value (a token, or a whole block) that is not
// whitespace, until it returns false; false then.
template <typename Visit>
bool eachComponent(std::span<const Token> value, const Visit& visit) {
  const std::vector<std::size_t> ends = blockEnds(value);
  for (std::size_t i = 0; i < value.size();) {
    if (isWhitespace(value[i])) {
      ++i;
      continue;
    }
    const std::size_t next =
        opensBlock(value[i].type) ? std::min(ends[i], value.size() - 1) + 1 : i + 1;
    if (!visit(i, next)) return false;
    i = next;
  }
  return true;
}

bool isFunction(const Token& token, std::span<const std::string_view> names) {
  return token.type == TokenType::Function && oneOf(token.value, names).has_value();
}

// content: normal | none | [<string> | <image> | <counter> | <quote> | attr()]+
// [/ [<string> | <counter> | attr()]+]?, read as whether it generates anything.
std::optional<std::string_view> readContent(std::span<const Token> value) {
  if (const auto alone = singleKeyword(value, std::array<std::string_view, 2>{"none", "normal"})) {
    return alone;
  }
  constexpr std::array<std::string_view, 2> kCounters{"counter", "counters"};
  constexpr std::array<std::string_view, 13> kImages{"url",
                                                     "image-set",
                                                     "-webkit-image-set",
                                                     "linear-gradient",
                                                     "radial-gradient",
                                                     "conic-gradient",
                                                     "repeating-linear-gradient",
                                                     "repeating-radial-gradient",
                                                     "repeating-conic-gradient",
                                                     "-webkit-linear-gradient",
                                                     "-webkit-radial-gradient",
                                                     "-webkit-gradient",
                                                     "cross-fade"};
  constexpr std::array<std::string_view, 4> kQuotes{"open-quote", "close-quote", "no-open-quote",
                                                    "no-close-quote"};
  std::size_t items = 0;
  bool alt = false;  // after the "/"
  std::size_t altItems = 0;
  const bool valid = eachComponent(value, [&](std::size_t at, std::size_t) {
    const Token& token = value[at];
    if (isDelim(token, '/')) {
      if (alt || items == 0) return false;
      alt = true;
      return true;
    }
    const bool text = token.type == TokenType::String || isFunction(token, kCounters) ||
                      isFunction(token, std::array<std::string_view, 1>{"attr"});
    const bool other = token.type == TokenType::Url || isFunction(token, kImages) ||
                       (token.type == TokenType::Ident && oneOf(token.value, kQuotes));
    if (!text && !(other && !alt)) return false;
    ++(alt ? altItems : items);
    return true;
  });
  if (!valid || items == 0 || (alt && altItems == 0)) return std::nullopt;
  return "generated";
}

std::optional<std::string_view> readGrammar(Grammar grammar, std::span<const Token> value) {
  switch (grammar) {
    case Grammar::Display:
      return readDisplay(value);
    case Grammar::Visibility:
      return singleKeyword(value, std::array<std::string_view, 3>{"visible", "hidden", "collapse"});
    case Grammar::WhiteSpaceCollapse:
      return singleKeyword(value, kCollapse);
    case Grammar::WhiteSpace:
    case Grammar::WhiteSpaceWrap:
      return readWhiteSpace(value, grammar == Grammar::WhiteSpaceWrap);
    case Grammar::TextWrapMode:
      return singleKeyword(value, kWrapMode);
    case Grammar::TextWrap:
      return readTextWrap(value);
    case Grammar::UnicodeBidi:
      return singleKeyword(value, std::array<std::string_view, 6>{"normal", "embed", "isolate",
                                                                  "bidi-override",
                                                                  "isolate-override", "plaintext"});
    case Grammar::TextTransform:
      // Chromium takes neither full-width nor full-size-kana.
      return singleKeyword(value, std::array<std::string_view, 5>{"none", "capitalize", "uppercase",
                                                                  "lowercase", "math-auto"});
    case Grammar::Position:
      return singleKeyword(value, std::array<std::string_view, 5>{"static", "relative", "absolute",
                                                                  "fixed", "sticky"});
    case Grammar::Float:
      return singleKeyword(value, std::array<std::string_view, 5>{"none", "left", "right",
                                                                  "inline-start", "inline-end"});
    case Grammar::Content:
      return readContent(value);
    case Grammar::All:
    case Grammar::Custom:
      return std::nullopt;
  }
  return std::nullopt;
}

struct Known {
  std::string_view name;
  Grammar grammar;
  Property property;
};

// A shorthand has one entry for each longhand of ours it sets.
constexpr std::array<Known, 12> kKnown = {{
    {"display", Grammar::Display, Property::Display},
    {"visibility", Grammar::Visibility, Property::Visibility},
    {"white-space-collapse", Grammar::WhiteSpaceCollapse, Property::WhiteSpaceCollapse},
    {"white-space", Grammar::WhiteSpace, Property::WhiteSpaceCollapse},
    {"text-transform", Grammar::TextTransform, Property::TextTransform},
    {"position", Grammar::Position, Property::Position},
    {"float", Grammar::Float, Property::Float},
    {"content", Grammar::Content, Property::Content},
    {"text-wrap-mode", Grammar::TextWrapMode, Property::TextWrapMode},
    {"white-space", Grammar::WhiteSpaceWrap, Property::TextWrapMode},
    {"text-wrap", Grammar::TextWrap, Property::TextWrapMode},
    {"unicode-bidi", Grammar::UnicodeBidi, Property::UnicodeBidi},
}};

const Known* knownProperty(std::string_view name) {
  for (const Known& known : kKnown) {
    if (equalsIgnoringAsciiCase(name, known.name)) {
      return &known;
    }
  }
  return nullptr;
}

Grammar longhandGrammar(Property property) {
  switch (property) {
    case Property::Display:
      return Grammar::Display;
    case Property::Visibility:
      return Grammar::Visibility;
    case Property::WhiteSpaceCollapse:
      return Grammar::WhiteSpaceCollapse;
    case Property::TextTransform:
      return Grammar::TextTransform;
    case Property::Position:
      return Grammar::Position;
    case Property::Float:
      return Grammar::Float;
    case Property::Content:
      return Grammar::Content;
    case Property::TextWrapMode:
      return Grammar::TextWrapMode;
    case Property::UnicodeBidi:
      return Grammar::UnicodeBidi;
  }
  return Grammar::All;
}

bool isCustomName(std::string_view name) { return name.size() > 2 && name.substr(0, 2) == "--"; }

}  // namespace

bool hasVar(std::span<const Token> value) {
  for (const Token& token : value) {
    if (token.type == TokenType::Function && equalsIgnoringAsciiCase(token.value, "var")) {
      return true;
    }
  }
  return false;
}

std::optional<std::string_view> readValue(Grammar grammar, std::span<const Token> value) {
  if (const auto wide = singleKeyword(value, kCssWide)) {
    return wide;
  }
  return readGrammar(grammar, value);
}

bool readDeclaration(std::string_view name, std::span<const Token> value, std::string_view text,
                     bool important, std::vector<Declaration>& out) {
  if (isCustomName(name)) {
    Declaration declaration;
    declaration.value = text;
    declaration.name = name;
    declaration.grammar = Grammar::Custom;
    declaration.important = important;
    declaration.pending = hasVar(value);
    out.push_back(declaration);
    return true;
  }
  if (value.empty()) {
    return false;
  }
  Declaration declaration;
  declaration.important = important;
  declaration.pending = hasVar(value);
  if (declaration.pending) {
    declaration.value = text;
  }
  if (equalsIgnoringAsciiCase(name, "all")) {
    declaration.grammar = Grammar::All;
    if (!declaration.pending) {
      const auto read = readValue(Grammar::All, value);
      if (!read) return false;
      declaration.value = *read;
    }
    for (std::size_t p = 0; p < kPropertyCount; ++p) {
      declaration.property = static_cast<Property>(p);
      if (declaration.pending) {
        // Chromium gives each longhand the var() and reads what it becomes with the
        // longhand's own grammar: "all: var(--x)" with --x: lowercase sets text-transform.
        declaration.grammar = longhandGrammar(declaration.property);
      }
      out.push_back(declaration);
    }
    return true;
  }
  // A shorthand's longhands take the same values or none: the first read tells for all.
  bool knownName = false;
  for (const Known& known : kKnown) {
    if (!equalsIgnoringAsciiCase(name, known.name)) {
      continue;
    }
    knownName = true;
    declaration.grammar = known.grammar;
    declaration.property = known.property;
    if (!declaration.pending) {
      const auto read = readValue(known.grammar, value);
      if (!read) return false;
      declaration.value = *read;
    }
    out.push_back(declaration);
  }
  if (!knownName) {
    return false;
  }
  return true;
}

namespace {

// One <color> from value[from, to): a keyword, a hex colour or a colour function (whose
// arguments are not checked).
bool isColor(std::span<const Token> value, std::size_t from, std::size_t to) {
  const Token& token = value[from];
  if (token.type == TokenType::Ident) {
    return to == from + 1 && isColorKeyword(token.value);
  }
  if (token.type == TokenType::Hash) {
    const std::size_t n = token.value.size();
    return to == from + 1 && (n == 3 || n == 4 || n == 6 || n == 8) &&
           std::all_of(token.value.begin(), token.value.end(),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
  }
  constexpr std::array<std::string_view, 14> kFunctions{"rgb",
                                                        "rgba",
                                                        "hsl",
                                                        "hsla",
                                                        "hwb",
                                                        "lab",
                                                        "lch",
                                                        "oklab",
                                                        "oklch",
                                                        "color",
                                                        "color-mix",
                                                        "light-dark",
                                                        "contrast-color",
                                                        "device-cmyk"};
  return token.type == TokenType::Function && to > from + 2 &&
         oneOf(token.value, kFunctions).has_value();
}

// A property that takes colours alone: how many at most; 0 for any other.
std::size_t colorsTaken(std::string_view name) {
  if (!equalsIgnoringAsciiCase(name, "color") &&
      !(name.size() > 6 && equalsIgnoringAsciiCase(name.substr(name.size() - 6), "-color"))) {
    return 0;
  }
  if (equalsIgnoringAsciiCase(name, "border-color")) return 4;
  for (const std::string_view two :
       {"border-block-color", "border-inline-color", "scrollbar-color", "rule-color"}) {
    if (equalsIgnoringAsciiCase(name, two)) return 2;
  }
  return 1;
}

bool colorsOnly(std::span<const Token> value, std::size_t most) {
  std::size_t count = 0;
  return eachComponent(value,
                       [&](std::size_t from, std::size_t to) {
                         return ++count <= most && isColor(value, from, to);
                       }) &&
         count > 0;
}

}  // namespace

bool supportsDeclaration(std::string_view name, std::span<const Token> value) {
  std::vector<Declaration> ignored;
  if (readDeclaration(name, value, {}, false, ignored)) {
    return true;
  }
  if (isCustomName(name) || knownProperty(name) != nullptr ||
      equalsIgnoringAsciiCase(name, "all") || !isBrowserProperty(name) || value.empty()) {
    return false;
  }
  // A property the reader does not read: the browser has it; colours are checked, any other
  // value is taken as one the browser would take.
  if (hasVar(value) || singleKeyword(value, kCssWide)) {
    return true;
  }
  if (const std::size_t most = colorsTaken(name)) {
    const bool takesAuto = equalsIgnoringAsciiCase(name, "accent-color") ||
                           equalsIgnoringAsciiCase(name, "caret-color") ||
                           equalsIgnoringAsciiCase(name, "scrollbar-color");
    return colorsOnly(value, most) ||
           (takesAuto && singleKeyword(value, std::array<std::string_view, 1>{"auto"}));
  }
  return true;
}

}  // namespace varnel::css
