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
  // A style sheet the page links that could not be had; the page was read without it.
  struct MissingSheet {
    std::string url;     // as resolved against the page (or the importing sheet)
    std::string reason;  // a few words: "another site", "HTTP status 404", ...
    bool operator==(const MissingSheet&) const = default;
  };

  bool loaded = false;
  // When not loaded: why, in a few words (curl's error, the HTTP status).
  std::string failure;
  // The page held no table element at all; the readers then log their line.
  bool noTables = false;
  // Indexed by PageTable; each row has exactly the columns of its table's layout.
  std::array<std::vector<Row>, kPageTableCount> tables;
  // Only for a loaded page: the first kMaxNamedMissingSheets sheets that could not be had,
  // in the order they were asked for, and how many more there were.
  std::vector<MissingSheet> missingSheets;
  std::size_t unnamedMissingSheets = 0;

  bool operator==(const PageAnswer&) const = default;
};

// A page that links thousands of sheets elsewhere names only so many of them in the log.
inline constexpr std::size_t kMaxNamedMissingSheets = 16;

// The program refuses an answer longer than this.
inline constexpr std::size_t kMaxAnswerBytes = 64u * 1024u * 1024u;

// The answer as the helper writes it on stdout. A version line first and an end line last;
// every text goes with its length, so any bytes pass and half an answer is told apart.
std::string encodePageAnswer(const PageAnswer& answer);

// The answer back, or nothing with the reason in `error` when the bytes are not exactly one
// complete answer of this version (an answer of another version, from a helper of another
// build, included): a wrong count, length or column number, a text that is not UTF-8, rows or
// missing sheets of a page that did not load, more than kMaxNamedMissingSheets named, anything
// after the end line, more than kMaxAnswerBytes.
std::optional<PageAnswer> decodePageAnswer(std::string_view bytes, std::string& error);

}  // namespace varnel
