// SPDX-License-Identifier: GPL-3.0-or-later
#include "parser/page_answer.h"

#include <charconv>
#include <cstdint>
#include <utility>

namespace varnel {

namespace {

// Raised whenever the format changes: a program and a helper of different builds refuse each
// other's answers instead of misreading them.
constexpr std::string_view kVersionLine = "varnel-page-answer 2";
// Without this last line, an answer cut off just after a complete text could pass for a whole one.
constexpr std::string_view kEndLine = "end";
// Can't be mistaken for a length, which is digits only; a cell whose text is itself "-" goes out
// as the length 1 and then the text.
constexpr std::string_view kAbsentCell = "-";
// Enough digits for any length under the cap; a longer number is refused before it is read.
constexpr std::size_t kMaxDigits = 9;

void appendLine(std::string& out, std::string_view line) {
  out += line;
  out += '\n';
}

// The length counts bytes and leaves out the closing line end, so a text may hold line ends
// itself: "a\nb" goes out as 3, then its three bytes and one more line end. An empty text is 0 and
// an empty line.
void appendText(std::string& out, std::string_view text) {
  appendLine(out, std::to_string(text.size()));
  appendLine(out, text);
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF. The state files
// and the widgets take the cells as UTF-8, so nothing else may reach them.
bool isUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    // The smallest code point that needs this many bytes; a decoded value below it was written in
    // an overlong form.
    std::uint32_t min = 0;
    std::uint32_t cp = 0;
    if ((c & 0xE0) == 0xC0) {
      length = 2, min = 0x80, cp = c & 0x1Fu;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3, min = 0x800, cp = c & 0x0Fu;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4, min = 0x10000, cp = c & 0x07u;
    } else {
      // A continuation byte with no lead before it, or a lead byte of 0xF8 and above.
      return false;
    }
    // Checked before the continuation bytes are read, so the loop below stays inside the text.
    if (text.size() - i < length) {
      return false;
    }
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) {
        return false;
      }
      // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
      cp = (cp << 6) | (next & 0x3Fu);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

// Thrown by Reader::fail and caught in decodePageAnswer, so the parsing steps between them need no
// error checks of their own.
struct Malformed {
  std::string what;
};

// A cursor over bytes it doesn't own: the views line() returns point into the caller's buffer,
// while text() and cell() return copies. pos_ moves only forward and never beyond the end of the
// bytes.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  std::string_view line() {
    const std::size_t end = bytes_.find('\n', pos_);
    // A last line without its line end is refused rather than taken as it is.
    if (end == std::string_view::npos) {
      fail("no complete line");
    }
    const std::string_view result = bytes_.substr(pos_, end - pos_);
    pos_ = end + 1;
    return result;
  }

  void literal(std::string_view expected) {
    if (line() != expected) {
      fail("expected \"" + std::string(expected) + "\"");
    }
  }

  // "<keyword> <number>"
  std::size_t keyed(std::string_view keyword) {
    const std::string_view text = line();
    // The size is compared first, so that the character after the keyword exists when it is looked
    // at.
    if (text.size() <= keyword.size() || text.substr(0, keyword.size()) != keyword ||
        text[keyword.size()] != ' ') {
      fail("expected \"" + std::string(keyword) + "\"");
    }
    return number(text.substr(keyword.size() + 1));
  }

  bool flag(std::string_view keyword) {
    const std::size_t value = keyed(keyword);
    if (value > 1) {
      fail(std::string(keyword) + " is neither 0 nor 1");
    }
    return value == 1;
  }

  std::size_t number(std::string_view digits) {
    // Each value has one spelling: "0" passes, "07" and the empty string don't.
    if (digits.empty() || digits.size() > kMaxDigits || (digits.size() > 1 && digits[0] == '0')) {
      fail("a bad number");
    }
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars stops quietly at the first character that is no digit, so "12x" is caught by
    // where it stopped.
    if (error != std::errc() || end != digits.data() + digits.size()) {
      fail("a bad number");
    }
    return value;
  }

  // "<keyword> <number> <number>"
  std::pair<std::size_t, std::size_t> pair(std::string_view keyword) {
    const std::string_view text = line();
    // The last space parts the two numbers. In "table 3 5" it is at 7, which gives "3" and "5"; in
    // "table 3" it is the one right after the keyword, and the line is refused. A third number
    // would leave a space inside the first, which number() refuses.
    const std::size_t space = text.rfind(' ');
    if (text.size() <= keyword.size() + 1 || text.substr(0, keyword.size()) != keyword ||
        text[keyword.size()] != ' ' || space <= keyword.size()) {
      fail("expected \"" + std::string(keyword) + "\"");
    }
    return {number(text.substr(keyword.size() + 1, space - keyword.size() - 1)),
            number(text.substr(space + 1))};
  }

  // A length line and that many bytes with a line end.
  std::string text() { return bytesOf(number(line())); }

  // A length line and that many bytes with a line end, or the absent mark.
  std::optional<std::string> cell() {
    const std::string_view head = line();
    if (head == kAbsentCell) {
      return std::nullopt;
    }
    return bytesOf(number(head));
  }

  // That many bytes and a line end.
  std::string bytesOf(std::size_t length) {
    // length has at most nine digits, so adding one can't overflow, and the size test comes first
    // to keep the index in range.
    if (bytes_.size() - pos_ < length + 1 || bytes_[pos_ + length] != '\n') {
      fail("a text shorter than its length");
    }
    std::string_view value = bytes_.substr(pos_, length);
    pos_ += length + 1;
    if (!isUtf8(value)) {
      fail("a text that is not UTF-8");
    }
    return std::string(value);
  }

  bool atEnd() const { return pos_ == bytes_.size(); }

  [[noreturn]] void fail(std::string what) const {
    // The position is where reading stands, which after line() is already the start of the next
    // line.
    throw Malformed{what + " at byte " + std::to_string(pos_)};
  }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

}  // namespace

// The fields go out in the order decodePageAnswer reads them; a change to one side needs the same
// change to the other, and a new version line.
std::string encodePageAnswer(const PageAnswer& answer) {
  std::string out;
  appendLine(out, kVersionLine);
  appendLine(out, answer.loaded ? "loaded 1" : "loaded 0");
  // No line end here: the length from appendText completes the line, as in "failure 7".
  out += "failure ";
  appendText(out, answer.failure);
  appendLine(out, answer.noTables ? "no-tables 1" : "no-tables 0");
  for (std::size_t t = 0; t < kPageTableCount; ++t) {
    const auto& rows = answer.tables[t];
    appendLine(out, "table " + std::to_string(rows.size()) + " " +
                        std::to_string(columnCount(kPageTableLayouts[t])));
    for (const PageAnswer::Row& row : rows) {
      // Runs over the layout's columns, not the row's cells, to match the count announced above: a
      // short row is filled up with absent marks and extra cells are dropped.
      for (std::size_t c = 0; c < columnCount(kPageTableLayouts[t]); ++c) {
        if (c < row.size() && row[c]) {
          appendText(out, *row[c]);
        } else {
          appendLine(out, kAbsentCell);
        }
      }
    }
  }
  appendLine(out, "sheets " + std::to_string(answer.missingSheets.size()) + " " +
                      std::to_string(answer.unnamedMissingSheets));
  for (const PageAnswer::MissingSheet& sheet : answer.missingSheets) {
    appendText(out, sheet.url);
    appendText(out, sheet.reason);
  }
  appendLine(out, kEndLine);
  return out;
}

std::optional<PageAnswer> decodePageAnswer(std::string_view bytes, std::string& error) {
  // Refused on size alone, before anything is parsed or copied.
  if (bytes.size() > kMaxAnswerBytes) {
    error = "an answer over " + std::to_string(kMaxAnswerBytes) + " bytes";
    return std::nullopt;
  }
  try {
    Reader in(bytes);
    PageAnswer answer;
    in.literal(kVersionLine);
    answer.loaded = in.flag("loaded");
    // The failure's length stands on the keyword's line, its bytes on the next.
    answer.failure = in.bytesOf(in.keyed("failure"));
    answer.noTables = in.flag("no-tables");
    for (std::size_t t = 0; t < kPageTableCount; ++t) {
      const auto [rows, columns] = in.pair("table");
      if (columns != columnCount(kPageTableLayouts[t])) {
        in.fail("a table with another number of columns than its reader fills");
      }
      if (rows > 0 && (!answer.loaded || answer.noTables)) {
        in.fail("rows of a page without them");
      }
      // Nothing is reserved from the announced count: a row is stored only after its cells were
      // read, and a count too high fails when the bytes run out.
      for (std::size_t r = 0; r < rows; ++r) {
        PageAnswer::Row row;
        for (std::size_t c = 0; c < columnCount(kPageTableLayouts[t]); ++c) {
          row.push_back(in.cell());
        }
        answer.tables[t].push_back(std::move(row));
      }
    }
    const auto [named, unnamed] = in.pair("sheets");
    if ((named > 0 || unnamed > 0) && !answer.loaded) {
      in.fail("missing sheets of a page that did not load");
    }
    // Checked before the first sheet is read.
    if (named > kMaxNamedMissingSheets) {
      in.fail("more missing sheets named than " + std::to_string(kMaxNamedMissingSheets));
    }
    for (std::size_t i = 0; i < named; ++i) {
      PageAnswer::MissingSheet sheet;
      sheet.url = in.text();
      sheet.reason = in.text();
      answer.missingSheets.push_back(std::move(sheet));
    }
    answer.unnamedMissingSheets = unnamed;
    in.literal(kEndLine);
    if (!in.atEnd()) {
      in.fail("bytes after the end");
    }
    return answer;
  } catch (const Malformed& malformed) {
    // The half-filled answer is gone with the try block, so the caller gets the reason and no
    // partial data.
    error = malformed.what;
    return std::nullopt;
  }
}

}  // namespace varnel
