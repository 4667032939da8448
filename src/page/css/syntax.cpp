// SPDX-License-Identifier: GPL-3.0-or-later
#include "page/css/syntax.h"

namespace varnel::css {

namespace {

// Finds where each block in a token list closes, in one forward pass over a stack of open blocks;
// closerOf names the closer each opener waits for, and functions share ")" with plain parentheses.
TokenType closerOf(TokenType opener) {
  switch (opener) {
    case TokenType::OpenSquare:
      return TokenType::CloseSquare;
    case TokenType::OpenCurly:
      return TokenType::CloseCurly;
    default:
      return TokenType::CloseParen;
  }
}

}  // namespace

std::vector<std::size_t> blockEnds(std::span<const Token> tokens) {
  std::vector<std::size_t> ends(tokens.size(), tokens.size());
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const TokenType type = tokens[i].type;
    if (opensBlock(type)) {
      open.push_back(i);
    } else if (!open.empty() && type == closerOf(tokens[open.back()].type)) {
      // Only the innermost open block can close: "( [ ) ]" gives ends 4, 3, 4, 4.
      ends[open.back()] = i;
      open.pop_back();
    }
  }
  return ends;
}

}  // namespace varnel::css
