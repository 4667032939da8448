// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "parser/release_page.h"

namespace varnel {

// What the helper process tells the program about one read of the release page: whether the
// page loaded (and why not), whether it held any table, and the rows its three readers gave.
struct PageAnswer {
  using Row = std::vector<std::optional<std::string>>;  // an absent cell is nullopt

  bool loaded = false;
  // When not loaded: why, in a few words (curl's error, the HTTP status).
  std::string failure;
  // The page held no table element at all; the readers then log their line.
  bool noTables = false;
  // Indexed by PageTable; each row has exactly the columns of its table's layout.
  std::array<std::vector<Row>, kPageTableCount> tables;

  bool operator==(const PageAnswer&) const = default;
};

// The program refuses an answer longer than this.
inline constexpr std::size_t kMaxAnswerBytes = 64u * 1024u * 1024u;

// The answer as the helper writes it on stdout. A version line first and an end line last;
// every text goes with its length, so any bytes pass and half an answer is told apart.
std::string encodePageAnswer(const PageAnswer& answer);

// The answer back, or nothing with the reason in `error` when the bytes are not exactly one
// complete answer of this version: a wrong count, length or column number, a text that is not
// UTF-8, rows of a page that did not load, anything after the end line, more than
// kMaxAnswerBytes.
std::optional<PageAnswer> decodePageAnswer(std::string_view bytes, std::string& error);

}  // namespace varnel
