// SPDX-License-Identifier: GPL-3.0-or-later
#include "infra/ini_file.h"

#include <limits>
#include <vector>

#include "infra/text.h"

namespace varnel {

namespace {

// Reads and changes INI text held in memory; no file is touched here. splitLines cuts the content
// into lines that record offsets and tell sections from keys, and findKey searches them. iniValue
// returns a copy of what was found, while withIniValue uses the offsets to splice a new value or
// line between untouched stretches of the original. The views in a Line point into the content, so
// it has to outlive them. iniWholeNumber and firstCharacters work apart from this, on a text
// already taken out.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && isBlank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

enum class LineKind { Other, Section, Key };

// Offsets count from the start of the content, not of the line, so withIniValue can cut the
// content with them directly.
struct Line {
  std::size_t begin = 0;    // first byte of the line
  std::size_t textEnd = 0;  // end of its text, before CR LF or LF
  std::size_t end = 0;      // after its line end
  LineKind kind = LineKind::Other;
  std::string_view name;       // section or key name
  std::size_t valueBegin = 0;  // key lines: first byte after "=" and the blanks behind it
  std::string_view value;      // key lines: the value, trimmed
};

std::vector<Line> splitLines(std::string_view content) {
  std::vector<Line> lines;
  std::size_t pos = 0;
  // A UTF-8 byte-order mark belongs to no line's text.
  if (content.substr(0, 3) == "\xEF\xBB\xBF") {
    pos = 3;
  }
  while (pos < content.size()) {
    Line line;
    line.begin = pos;
    // CR LF, LF and a lone CR all end a line, mixed as they come.
    const std::size_t lineBreak = content.find_first_of("\r\n", pos);
    line.textEnd = lineBreak == std::string_view::npos ? content.size() : lineBreak;
    line.end = lineBreak == std::string_view::npos ? content.size() : lineBreak + 1;
    if (lineBreak != std::string_view::npos && content[lineBreak] == '\r' &&
        line.end < content.size() && content[line.end] == '\n') {
      ++line.end;
    }
    const std::string_view raw = content.substr(line.begin, line.textEnd - line.begin);
    const std::string_view text = trimmed(raw);
    if (!text.empty() && text.front() == '[') {
      // The last "]" closes the name, so "[a]b]" names "a]b". A line that opens with "[" but has
      // no "]" stays Other, even with a "=" in it.
      const std::size_t close = text.rfind(']');
      if (close != std::string_view::npos) {
        line.kind = LineKind::Section;
        line.name = trimmed(text.substr(1, close - 1));
      }
    } else if (!text.empty() && text.front() != ';') {
      // The first "=" divides, so "Key = a=b" has the value "a=b".
      const std::size_t equals = raw.find('=');
      if (equals != std::string_view::npos) {
        const std::string_view key = trimmed(raw.substr(0, equals));
        if (!key.empty()) {
          line.kind = LineKind::Key;
          line.name = key;
          std::size_t valueBegin = equals + 1;
          // Stops at the end of the raw line, so a value of blanks only gives a valueBegin equal
          // to textEnd, an empty stretch to write into.
          while (valueBegin < raw.size() && isBlank(raw[valueBegin])) {
            ++valueBegin;
          }
          line.valueBegin = line.begin + valueBegin;
          // A NUL ends the value, as it ends a string of the profile functions.
          std::string_view value = raw.substr(equals + 1);
          value = value.substr(0, value.find('\0'));
          line.value = trimmed(value);
        }
      }
    }
    lines.push_back(line);
    pos = line.end;
  }
  return lines;
}

// Index of the first key line of that name in any section of that name.
std::optional<std::size_t> findKey(const std::vector<Line>& lines, std::string_view section,
                                   std::string_view key) {
  bool inSection = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind == LineKind::Section) {
      // Set anew at every section line, so a later section of the same name is searched as well.
      inSection = equalsIgnoringAsciiCase(lines[i].name, section);
    } else if (inSection && lines[i].kind == LineKind::Key &&
               equalsIgnoringAsciiCase(lines[i].name, key)) {
      return i;
    }
  }
  return std::nullopt;
}

std::string_view lineEndOf(std::string_view content) {
  const std::size_t lineBreak = content.find_first_of("\r\n");
  if (lineBreak == std::string_view::npos) {
    return "\r\n";
  }
  if (content[lineBreak] == '\n') {
    return "\n";
  }
  return lineBreak + 1 < content.size() && content[lineBreak + 1] == '\n' ? "\r\n" : "\r";
}

std::string withoutLineBreaks(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (const char c : value) {
    if (c != '\r' && c != '\n') {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> iniValue(std::string_view content, std::string_view section,
                                    std::string_view key) {
  const std::vector<Line> lines = splitLines(content);
  const std::optional<std::size_t> found = findKey(lines, section, key);
  if (!found) {
    return std::nullopt;
  }
  std::string_view value = lines[*found].value;
  // Two characters are needed, or a single quote mark would pair with itself. Blanks inside the
  // quotes stay, as trimming came before.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

std::string withIniValue(std::string_view content, std::string_view section, std::string_view key,
                         std::string_view value) {
  const std::vector<Line> lines = splitLines(content);
  const std::string cleanValue = withoutLineBreaks(value);
  const std::string_view lineEnd = lineEndOf(content);
  std::string out;
  out.reserve(content.size() + key.size() + cleanValue.size() + section.size() + 8);

  if (const std::optional<std::size_t> found = findKey(lines, section, key)) {
    // The key keeps its own spelling and spacing; only the value changes.
    const Line& line = lines[*found];
    out.append(content.substr(0, line.valueBegin));
    out.append(cleanValue);
    // Going on at textEnd keeps the line end. The blanks behind the old value go with it, as does
    // text after a NUL: "Key = old  " set to "new" becomes "Key = new".
    out.append(content.substr(line.textEnd));
    return out;
  }

  std::optional<std::size_t> insertAfter;  // last non-blank line of the first such section
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind == LineKind::Section && equalsIgnoringAsciiCase(lines[i].name, section)) {
      insertAfter = i;
      // Runs to the next section line. Trailing blank lines don't move insertAfter, so the new key
      // lands above the gap before the next section.
      for (std::size_t j = i + 1; j < lines.size() && lines[j].kind != LineKind::Section; ++j) {
        if (!trimmed(content.substr(lines[j].begin, lines[j].textEnd - lines[j].begin)).empty()) {
          insertAfter = j;
        }
      }
      break;
    }
  }

  std::string added;
  if (insertAfter) {
    const Line& line = lines[*insertAfter];
    out.append(content.substr(0, line.end));
    if (line.end == line.textEnd) {
      out.append(lineEnd);  // the file's last line had no line end
    }
    added.append(key).append("=").append(cleanValue).append(lineEnd);
    out.append(added);
    out.append(content.substr(line.end));
    return out;
  }

  out.append(content);
  // The section header must start on a line of its own; empty content needs no break first.
  if (!content.empty() && content.back() != '\n' && content.back() != '\r') {
    out.append(lineEnd);
  }
  out.append("[").append(section).append("]").append(lineEnd);
  out.append(key).append("=").append(cleanValue).append(lineEnd);
  return out;
}

std::optional<std::int32_t> iniWholeNumber(std::string_view text) {
  std::string number(text);
  // Tested at the very front only: "0x1F" becomes "$1F", while "-0x1F" keeps its x and is refused
  // below. A bare "0x" is too short and fails on the x as well.
  if (number.size() > 2 && number[0] == '0' && (number[1] == 'x' || number[1] == 'X')) {
    number.replace(0, 2, "$");
  }

  std::size_t i = 0;
  while (i < number.size() && isBlank(number[i])) {
    ++i;
  }
  bool negative = false;
  if (i < number.size() && (number[i] == '+' || number[i] == '-')) {
    negative = number[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < number.size() && number[i] == '$') {
    base = 16;
    ++i;
  }
  // Nothing is left for digits: an empty text, blanks, a lone sign or a lone "$".
  if (i == number.size()) {
    return std::nullopt;
  }

  // One past the largest magnitude: enough to tell the lowest number from an overflow.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t magnitude = 0;
  for (; i < number.size(); ++i) {
    const char c = number[i];
    int digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    // The limit is checked after each digit, so magnitude is at most 2147483648 before the next
    // step and the 64-bit product can't overflow.
    magnitude = magnitude * base + digit;
    if (magnitude > kLimit) {
      return std::nullopt;
    }
  }
  // Only the negative side may reach 2147483648: "-$80000000" gives the lowest number, "$80000000"
  // gives nullopt.
  if (!negative && magnitude == kLimit) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

std::string firstCharacters(std::string text, std::size_t count) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!isUtf8Continuation(text[i])) {
      // Cuts only where a new character starts, so none is split. For "aéb" with a count of 2, "é"
      // takes bytes 1 and 2 and the cut falls at byte 3.
      if (characters == count) {
        text.resize(i);
        break;
      }
      ++characters;
    }
  }
  return text;
}

}  // namespace varnel
