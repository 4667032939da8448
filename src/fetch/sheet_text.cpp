// SPDX-License-Identifier: GPL-3.0-or-later
#include "fetch/sheet_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "infra/text.h"
#include "page/cp1251.h"

namespace varnel {

namespace {

// Turns a style sheet's raw bytes into UTF-8 text. decodeStyleSheet settles on one encoding, from
// a byte-order mark or else from a label that encodingOfLabel knows, and passes the bytes to that
// encoding's decoder. A source that names no known encoding yields nothing, so the next source is
// tried. The decoders shown here walk the bytes once, put U+FFFD where no character can be formed,
// and write their output through appendUtf8. No state outlives a call.
enum class Encoding { Utf8, Utf16Le, Utf16Be, Windows1251, Windows1252 };

constexpr char32_t kReplacement = 0xFFFD;

// The caller must pass a Unicode scalar value: nothing here tests for surrogates, which the
// three-byte branch would encode like any other value. For example, 0x20AC takes that branch and
// becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The Encoding standard's labels of the encodings we decode.
std::optional<Encoding> encodingOfLabel(std::string_view label) {
  // The comparison below takes the label whole, so surrounding white space has to go first;
  // charsetParameter leaves it on.
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; };
  while (!label.empty() && space(label.front())) label.remove_prefix(1);
  while (!label.empty() && space(label.back())) label.remove_suffix(1);
  struct Known {
    std::string_view label;
    Encoding encoding;
  };
  static constexpr Known kKnown[] = {
      {"unicode-1-1-utf-8", Encoding::Utf8},
      {"unicode11utf8", Encoding::Utf8},
      {"unicode20utf8", Encoding::Utf8},
      {"utf-8", Encoding::Utf8},
      {"utf8", Encoding::Utf8},
      {"x-unicode20utf8", Encoding::Utf8},
      {"cp1251", Encoding::Windows1251},
      {"windows-1251", Encoding::Windows1251},
      {"x-cp1251", Encoding::Windows1251},
      {"ansi_x3.4-1968", Encoding::Windows1252},
      {"ascii", Encoding::Windows1252},
      {"cp1252", Encoding::Windows1252},
      {"cp819", Encoding::Windows1252},
      {"csisolatin1", Encoding::Windows1252},
      {"ibm819", Encoding::Windows1252},
      {"iso-8859-1", Encoding::Windows1252},
      {"iso-ir-100", Encoding::Windows1252},
      {"iso8859-1", Encoding::Windows1252},
      {"iso88591", Encoding::Windows1252},
      {"iso_8859-1", Encoding::Windows1252},
      {"iso_8859-1:1987", Encoding::Windows1252},
      {"l1", Encoding::Windows1252},
      {"latin1", Encoding::Windows1252},
      {"us-ascii", Encoding::Windows1252},
      {"windows-1252", Encoding::Windows1252},
      {"x-cp1252", Encoding::Windows1252},
      {"unicodefffe", Encoding::Utf16Be},
      {"utf-16be", Encoding::Utf16Be},
      {"csunicode", Encoding::Utf16Le},
      {"iso-10646-ucs-2", Encoding::Utf16Le},
      {"ucs-2", Encoding::Utf16Le},
      {"unicode", Encoding::Utf16Le},
      {"unicodefeff", Encoding::Utf16Le},
      {"utf-16", Encoding::Utf16Le},
      {"utf-16le", Encoding::Utf16Le},
  };
  for (const Known& known : kKnown) {
    if (equalsIgnoringAsciiCase(label, known.label)) return known.encoding;
  }
  // An empty label, which is what charsetParameter gives when there is no charset, matches no
  // entry and also ends here.
  return std::nullopt;
}

// The charset parameter of a Content-Type value, quotes taken off.
std::string_view charsetParameter(std::string_view contentType) {
  std::size_t at = 0;
  while ((at = contentType.find(';', at)) != std::string_view::npos) {
    // Stepping past the semicolon lets the next find move on to the following parameter. In
    // "text/css; charset=utf-8" the semicolon is at 8, so the parameter starts at 9, with the
    // blank still to be stripped.
    std::string_view parameter = contentType.substr(++at);
    while (!parameter.empty() && (parameter.front() == ' ' || parameter.front() == '\t')) {
      parameter.remove_prefix(1);
    }
    if (!startsWithIgnoringAsciiCase(parameter, "charset=")) continue;
    std::string_view value = parameter.substr(8);
    if (value.starts_with('"')) {
      value.remove_prefix(1);
      // Without a closing quote, find returns npos and substr takes all the rest.
      return value.substr(0, value.find('"'));
    }
    return value.substr(0, value.find(';'));
  }
  return {};
}

// `@charset "label";` as the sheet's first bytes, within its first 1024.
std::optional<Encoding> charsetRule(std::string_view bytes) {
  constexpr std::string_view kStart = "@charset \"";
  const std::string_view head = bytes.substr(0, 1024);
  // The match is exact: lower case, one space and a double quote, starting at the very first byte.
  if (!head.starts_with(kStart)) return std::nullopt;
  const std::size_t quote = head.find('"', kStart.size());
  // The size test must come before head[quote + 1] is read. It also means that a rule whose
  // semicolon falls beyond the cut counts as none.
  if (quote == std::string_view::npos || quote + 1 >= head.size() || head[quote + 1] != ';') {
    return std::nullopt;
  }
  const std::optional<Encoding> named =
      encodingOfLabel(head.substr(kStart.size(), quote - kStart.size()));
  // A sheet that could read its own @charset is no UTF-16 sheet.
  if (named == Encoding::Utf16Le || named == Encoding::Utf16Be) return Encoding::Utf8;
  return named;
}

}  // namespace

std::string decodeUtf8(std::string_view bytes) {
  std::string out;
  // Only a first guess: a single bad byte grows to the three bytes of U+FFFD.
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    // The Encoding standard's decoder: each maximal bad part becomes one U+FFFD.
    std::size_t needed = 0;
    char32_t cp = 0;
    // The range allowed for the next byte. Some lead bytes narrow it for the second byte: E0 and
    // F0 to shut out overlong forms, ED to shut out surrogates, F4 to stay within 0x10FFFF.
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      needed = 1, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      needed = 2, cp = c & 0x0F;
      if (c == 0xE0) lower = 0xA0;
      if (c == 0xED) upper = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      needed = 3, cp = c & 0x07;
      if (c == 0xF0) lower = 0x90;
      if (c == 0xF4) upper = 0x8F;
    } else {
      // A continuation byte without a lead, C0, C1 or anything from F5 up can start no character,
      // so it is replaced alone.
      appendUtf8(out, kReplacement);
      ++i;
      continue;
    }
    std::size_t k = 1;
    for (; k <= needed && i + k < bytes.size(); ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if (next < lower || next > upper) break;
      // The narrowed range holds for the second byte only.
      lower = 0x80, upper = 0xBF;
      cp = (cp << 6) | (next & 0x3F);
    }
    if (k <= needed) {
      appendUtf8(out, kReplacement);
      // k counts the lead and the continuation bytes accepted, not the byte that broke the
      // sequence, which is read afresh. E2 82 41 stops with k at 2 and gives one U+FFFD, then "A".
      // Input that ends in mid-character comes here too.
      i += k;
      continue;
    }
    appendUtf8(out, cp);
    i += needed + 1;
  }
  return out;
}

namespace {

std::string decodeUtf16(std::string_view bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size());
  // Reads two bytes, so the caller must make sure that at + 1 is within the input.
  auto unit = [&](std::size_t at) {
    const auto a = static_cast<unsigned char>(bytes[at]);
    const auto b = static_cast<unsigned char>(bytes[at + 1]);
    return static_cast<char32_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
  };
  std::size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    const char32_t first = unit(i);
    if (first >= 0xD800 && first <= 0xDBFF && i + 3 < bytes.size()) {
      const char32_t second = unit(i + 2);
      if (second >= 0xDC00 && second <= 0xDFFF) {
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of 2 skips the second
        // unit, and the loop adds its own.
        appendUtf8(out, 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
        i += 2;
        continue;
      }
    }
    // A surrogate without its partner is replaced alone; the unit after it is decoded in the next
    // round.
    appendUtf8(out, first >= 0xD800 && first <= 0xDFFF ? kReplacement : first);
  }
  // An odd last byte is half a unit and becomes one U+FFFD.
  if (i < bytes.size()) appendUtf8(out, kReplacement);
  return out;
}

// Where Windows-1252 differs from Latin-1 (0x80 to 0x9F).
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

std::string decodeWindows1252(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    // The table is indexed from 0x80, so byte 0x80 gives 0x20AC. Codes without a character of
    // their own, such as 0x81, map to themselves, so no byte needs a replacement.
    appendUtf8(out, c >= 0x80 && c <= 0x9F ? kWindows1252High[c - 0x80] : c);
  }
  return out;
}

}  // namespace

std::string decodeStyleSheet(std::string_view bytes, std::string_view contentType) {
  // The byte-order mark outranks every label, and is no part of the text.
  if (bytes.starts_with("\xEF\xBB\xBF")) return decodeUtf8(bytes.substr(3));
  if (bytes.starts_with("\xFE\xFF")) return decodeUtf16(bytes.substr(2), true);
  if (bytes.starts_with("\xFF\xFE")) return decodeUtf16(bytes.substr(2), false);
  std::optional<Encoding> encoding = encodingOfLabel(charsetParameter(contentType));
  // Reached also when the Content-Type has a charset that is not known, so such a label does not
  // hide the sheet's own rule.
  if (!encoding) encoding = charsetRule(bytes);
  switch (encoding.value_or(Encoding::Windows1251)) {
    case Encoding::Utf8:
      return decodeUtf8(bytes);
    case Encoding::Utf16Le:
      return decodeUtf16(bytes, false);
    case Encoding::Utf16Be:
      return decodeUtf16(bytes, true);
    case Encoding::Windows1252:
      return decodeWindows1252(bytes);
    case Encoding::Windows1251:
      break;
  }
  return decodeWindows1251(bytes);
}

}  // namespace varnel
