// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CSS Syntax Level 3 tokens: what a style sheet, a style attribute or a selector is made of.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::css {

enum class TokenType : std::uint8_t {
  Ident,
  Function,   // value: the name, without the "("
  AtKeyword,  // value: the name, without the "@"
  Hash,       // value: the name, without the "#"; idHash when it would be a valid ident
  String,
  BadString,
  Url,  // value: the address
  BadUrl,
  Delim,  // value: the one code point, as UTF-8
  Number,
  Percentage,
  Dimension,  // value: the unit
  Whitespace,
  Cdo,
  Cdc,
  Colon,
  Semicolon,
  Comma,
  OpenSquare,
  CloseSquare,
  OpenParen,
  CloseParen,
  OpenCurly,
  CloseCurly,
  EndOfFile,
};

struct Token {
  TokenType type = TokenType::EndOfFile;
  // Ident, Function, AtKeyword, Hash, String, Url, Delim: the value with escapes resolved;
  // Dimension: the unit. UTF-8.
  std::string value;
  // Number, Percentage, Dimension.
  double number = 0;
  bool integer = false;  // the number's type flag is "integer"
  bool hasSign = false;  // Number, Percentage, Dimension: written with a "+" or "-" (An+B)
  bool idHash = false;   // Hash: type flag "id"
  // Where the token starts and ends in the tokenized text (bytes).
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
};

// Tokenizes the text after the input preprocessing (CR, CRLF and FF as LF, NUL and lone
// surrogates as U+FFFD; text that is not valid UTF-8 has its bad bytes read as U+FFFD). The
// last token is always EndOfFile. Never fails.
std::vector<Token> tokenize(std::string_view text);

}  // namespace varnel::css
