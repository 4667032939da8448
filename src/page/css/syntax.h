// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small pieces of CSS Syntax Level 3 shared by the sheet parser, the media queries, @supports
// and var(): where each block ends, and tests on tokens. Private to the style engine.

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "infra/text.h"
#include "page/css/tokenizer.h"

namespace varnel::css {

inline bool isWhitespace(const Token& token) { return token.type == TokenType::Whitespace; }

inline bool isIdent(const Token& token, std::string_view name) {
  return token.type == TokenType::Ident && equalsIgnoringAsciiCase(token.value, name);
}

inline bool isDelim(const Token& token, char c) {
  return token.type == TokenType::Delim && token.value.size() == 1 && token.value[0] == c;
}

inline bool opensBlock(TokenType type) {
  return type == TokenType::Function || type == TokenType::OpenParen ||
         type == TokenType::OpenSquare || type == TokenType::OpenCurly;
}

// The tokens with the whitespace at both ends left out.
inline std::span<const Token> trimmed(std::span<const Token> tokens) {
  std::size_t first = 0;
  std::size_t last = tokens.size();
  while (first < last &&
         (isWhitespace(tokens[first]) || tokens[first].type == TokenType::EndOfFile)) {
    ++first;
  }
  while (last > first &&
         (isWhitespace(tokens[last - 1]) || tokens[last - 1].type == TokenType::EndOfFile)) {
    --last;
  }
  return tokens.subspan(first, last - first);
}

// For each token that opens a block (a function, "(", "[", "{"), the index of the token that
// closes it, or of the end of the tokens when nothing does; worked out in one pass so that
// skipping a block never rescans it. A closing token of another kind inside a block is an
// ordinary token, as the syntax says.
std::vector<std::size_t> blockEnds(std::span<const Token> tokens);

// The source text of the tokens, from the first one's start to the last one's end.
inline std::string_view textOf(std::string_view text, std::span<const Token> tokens) {
  if (tokens.empty()) {
    return {};
  }
  const std::size_t begin = tokens.front().begin;
  const std::size_t end = tokens.back().end;
  if (begin >= text.size() || end <= begin) {
    return {};
  }
  return text.substr(begin, std::min(end, text.size()) - begin);
}

}  // namespace varnel::css
