// SPDX-License-Identifier: GPL-3.0-or-later
#include "page/css/tokenizer.h"

#include <charconv>
#include <limits>

namespace varnel::css {

namespace {

// Turns text into a flat list of CSS tokens in two stages. preprocess decodes the UTF-8 into code
// points and notes the byte where each begins; Tokenizer then walks the points with one cursor,
// pos_, that only moves forward. Its run loop skips comments, asks next for a token and stamps it
// with the byte range the cursor crossed. Looking ahead a few points is enough for next to pick
// the consume method. Malformed input becomes replacement characters, bad tokens or delimiters,
// and the run goes on to the end.
constexpr char32_t kReplacement = 0xFFFD;
// Above U+10FFFF, so no decoded point can be mistaken for the end.
constexpr char32_t kEof = 0xFFFFFFFF;

// The text as code points after the input preprocessing, each with the byte offset in the
// original text where it starts, so that tokens can name the bytes they came from.
struct Input {
  std::vector<char32_t> points;
  std::vector<std::uint32_t> offsets;  // one more than points: the end of the text
};

// UTF-8 decoding as the Encoding standard does it: each maximal bad subsequence becomes one
// U+FFFD (surrogates encoded in UTF-8 are bad sequences too), then CR, CRLF and FF become LF
// and NUL becomes U+FFFD.
Input preprocess(std::string_view text) {
  Input input;
  input.points.reserve(text.size());
  input.offsets.reserve(text.size() + 1);
  const auto push = [&input](char32_t point, std::size_t offset) {
    input.points.push_back(point);
    input.offsets.push_back(static_cast<std::uint32_t>(offset));
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = i;
    const auto byte = static_cast<unsigned char>(text[i++]);
    char32_t point = 0;
    if (byte < 0x80) {
      point = byte;
    } else {
      int needed = 0;
      // The range the next continuation byte must fall in. Only the first one is ever narrowed:
      // after E0 and F0 to refuse overlong forms, after ED to refuse surrogates, after F4 to stay
      // within U+10FFFF.
      unsigned char lower = 0x80;
      unsigned char upper = 0xBF;
      // C0 and C1 could only begin overlong forms, so they fall to the last branch with stray
      // continuation bytes.
      if (byte >= 0xC2 && byte <= 0xDF) {
        needed = 1;
        point = byte & 0x1F;
      } else if (byte >= 0xE0 && byte <= 0xEF) {
        needed = 2;
        lower = byte == 0xE0 ? 0xA0 : 0x80;
        upper = byte == 0xED ? 0x9F : 0xBF;
        point = byte & 0x0F;
      } else if (byte >= 0xF0 && byte <= 0xF4) {
        needed = 3;
        lower = byte == 0xF0 ? 0x90 : 0x80;
        upper = byte == 0xF4 ? 0x8F : 0xBF;
        point = byte & 0x07;
      } else {
        point = kReplacement;
      }
      for (; needed > 0; --needed) {
        const auto next = i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
        if (i >= text.size() || next < lower || next > upper) {
          point = kReplacement;  // the byte that broke the sequence is read again
          break;
        }
        // Each byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        point = (point << 6) | (next & 0x3F);
        lower = 0x80;
        upper = 0xBF;
        ++i;
      }
    }
    if (point == '\r') {
      // The pair becomes one point that keeps the CR's offset, so "a\r\nb" has offsets 0, 1, 3 and
      // 4.
      if (i < text.size() && text[i] == '\n') {
        ++i;
      }
      point = '\n';
    } else if (point == '\f') {
      point = '\n';
    } else if (point == 0) {
      point = kReplacement;
    }
    push(point, start);
  }
  // Lets run read offsets[pos_] when the cursor stands past the last point.
  input.offsets.push_back(static_cast<std::uint32_t>(text.size()));
  return input;
}

// Expects a point of at most U+10FFFF, which preprocess and consumeEscape both ensure. U+20AC
// comes out as E2 82 AC.
void appendUtf8(std::string& out, char32_t point) {
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | (point >> 6));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    out += static_cast<char>(0xE0 | (point >> 12));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (point >> 18));
    out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
}

bool isDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char32_t c) {
  return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool isLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Every non-ASCII code point, as browsers take it (not the narrower list of later drafts).
bool isIdentStart(char32_t c) { return isLetter(c) || c == '_' || (c >= 0x80 && c != kEof); }
bool isIdentPoint(char32_t c) { return isIdentStart(c) || isDigit(c) || c == '-'; }
// CR and FF need no test here because preprocess has turned them into LF.
bool isWhitespace(char32_t c) { return c == '\n' || c == '\t' || c == ' '; }
bool isNonPrintable(char32_t c) {
  return c <= 0x08 || c == 0x0B || (c >= 0x0E && c <= 0x1F) || c == 0x7F;
}

// Valid only for a point that passed isHexDigit. Setting bit 0x20 folds the case, so "F" and "f"
// both give 15.
int hexValue(char32_t c) {
  if (isDigit(c)) {
    return static_cast<int>(c - '0');
  }
  return static_cast<int>((c | 0x20) - 'a' + 10);
}

class Tokenizer {
 public:
  explicit Tokenizer(Input input) : in_(std::move(input)) {}

  // The list ends with the EndOfFile token, so it is never empty, even for empty text.
  std::vector<Token> run() {
    std::vector<Token> tokens;
    for (;;) {
      consumeComments();  // a token starts after them
      const std::size_t start = pos_;
      Token token = next();
      token.begin = in_.offsets[start];
      token.end = in_.offsets[pos_];
      // Read before the push, which moves the token away.
      const bool end = token.type == TokenType::EndOfFile;
      tokens.push_back(std::move(token));
      if (end) {
        return tokens;
      }
    }
  }

 private:
  // Reading past the end gives kEof, so callers can look ahead without checking bounds.
  char32_t peek(std::size_t ahead = 0) const {
    const std::size_t at = pos_ + ahead;
    return at < in_.points.size() ? in_.points[at] : kEof;
  }

  // A backslash at the very end counts as valid too, since kEof is not a newline; consumeEscape
  // then supplies U+FFFD.
  static bool validEscape(char32_t first, char32_t second) {
    return first == '\\' && second != '\n';
  }

  // Looks at three points and moves nothing. A lone "-" is refused, while "--" is enough by
  // itself, as custom property names need.
  static bool startsIdent(char32_t first, char32_t second, char32_t third) {
    if (first == '-') {
      return isIdentStart(second) || second == '-' || validEscape(second, third);
    }
    if (isIdentStart(first)) {
      return true;
    }
    return validEscape(first, second);
  }

  // A sign or a dot counts only with a digit behind it: "+.5" starts a number, "+." does not.
  static bool startsNumber(char32_t first, char32_t second, char32_t third) {
    if (first == '+' || first == '-') {
      return isDigit(second) || (second == '.' && isDigit(third));
    }
    if (first == '.') {
      return isDigit(second);
    }
    return isDigit(first);
  }

  // After the backslash of a valid escape.
  char32_t consumeEscape() {
    const char32_t c = peek();
    if (c == kEof) {
      return kReplacement;
    }
    ++pos_;
    if (!isHexDigit(c)) {
      return c;
    }
    char32_t value = static_cast<char32_t>(hexValue(c));
    // Six digits at most, so value stays within 0xFFFFFF and cannot overflow.
    for (int n = 1; n < 6 && isHexDigit(peek()); ++n) {
      value = value * 16 + static_cast<char32_t>(hexValue(peek()));
      ++pos_;
    }
    // One whitespace point ends the escape and belongs to it: "\26 B" reads as "&B".
    if (isWhitespace(peek())) {
      ++pos_;
    }
    if (value == 0 || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) {
      return kReplacement;
    }
    return value;
  }

  // Returns an empty string and leaves the cursor alone when no name stands there, so callers test
  // the first points beforehand. Escapes are decoded on the way, and the result no longer shows
  // which characters were escaped.
  std::string consumeIdentSequence() {
    std::string out;
    for (;;) {
      const char32_t c = peek();
      if (isIdentPoint(c)) {
        appendUtf8(out, c);
        ++pos_;
      } else if (validEscape(c, peek(1))) {
        ++pos_;
        appendUtf8(out, consumeEscape());
      } else {
        return out;
      }
    }
  }

  // Loops because comments may follow each other directly. One left open runs to the end of the
  // text.
  void consumeComments() {
    while (peek() == '/' && peek(1) == '*') {
      pos_ += 2;
      while (peek() != kEof && !(peek() == '*' && peek(1) == '/')) {
        ++pos_;
      }
      if (peek() != kEof) {
        pos_ += 2;
      }
    }
  }

  void consumeNumber(Token& token) {
    std::string repr;
    token.integer = true;
    if (peek() == '+' || peek() == '-') {
      token.hasSign = true;
      // The plus sign is left out of repr because from_chars does not accept it; hasSign still
      // records it.
      if (peek() == '-') {
        repr += '-';
      }
      ++pos_;
    }
    const auto digits = [this, &repr] {
      while (isDigit(peek())) {
        repr += static_cast<char>(peek());
        ++pos_;
      }
    };
    digits();
    // The dot needs a digit after it: "1." is the number 1 and then a delimiter.
    if (peek() == '.' && isDigit(peek(1))) {
      repr += '.';
      ++pos_;
      digits();
      token.integer = false;
    }
    const char32_t e = peek();
    // Without this lookahead the unit of "1em" would be taken for an exponent. "1e3" does pass,
    // and is 1000 but not an integer.
    if ((e == 'e' || e == 'E') &&
        (isDigit(peek(1)) || ((peek(1) == '+' || peek(1) == '-') && isDigit(peek(2))))) {
      repr += 'e';
      ++pos_;
      if (peek() == '+' || peek() == '-') {
        repr += static_cast<char>(peek());
        ++pos_;
      }
      digits();
      token.integer = false;
    }
    double value = 0;
    // from_chars ignores the locale, so "." is the decimal point everywhere.
    const auto [end, error] = std::from_chars(repr.data(), repr.data() + repr.size(), value);
    if (error == std::errc::result_out_of_range) {
      // Too large to hold is the largest number; too small is zero.
      const bool tiny = repr.find("e-") != std::string::npos;
      value = tiny ? 0.0 : std::numeric_limits<double>::max();
      if (repr[0] == '-') {
        value = -value;
      }
    }
    token.number = value;
  }

  Token consumeNumeric() {
    Token token;
    consumeNumber(token);
    // A minus may begin the unit, but only if a name follows: "10-x" is one dimension with the
    // unit "-x", while "10-5" is the numbers 10 and -5.
    if (startsIdent(peek(), peek(1), peek(2))) {
      token.type = TokenType::Dimension;
      token.value = consumeIdentSequence();
    } else if (peek() == '%') {
      ++pos_;
      token.type = TokenType::Percentage;
    } else {
      token.type = TokenType::Number;
    }
    return token;
  }

  // The opening quote is already behind the cursor. Text that ends before the closing quote still
  // gives a String with what was read.
  Token consumeString(char32_t ending) {
    Token token;
    token.type = TokenType::String;
    for (;;) {
      const char32_t c = peek();
      if (c == kEof) {
        return token;
      }
      if (c == '\n') {
        token.type = TokenType::BadString;  // the newline is left for the next token
        token.value.clear();
        return token;
      }
      ++pos_;
      if (c == ending) {
        return token;
      }
      if (c == '\\') {
        // A backslash at the end adds nothing; the next round sees kEof and returns.
        if (peek() == kEof) {
          continue;
        }
        // An escaped newline continues the string on the next line and leaves no trace in the
        // value.
        if (peek() == '\n') {
          ++pos_;
          continue;
        }
        appendUtf8(token.value, consumeEscape());
        continue;
      }
      appendUtf8(token.value, c);
    }
  }

  // Moves past the closing ")" so that the rest of a broken url is not read as tokens.
  void consumeBadUrlRemnants() {
    for (;;) {
      const char32_t c = peek();
      if (c == kEof) {
        return;
      }
      ++pos_;
      if (c == ')') {
        return;
      }
      // Stepping over the whole escape keeps "\)" from ending the url.
      if (validEscape(c, peek())) {
        consumeEscape();
      }
    }
  }

  // Starts after "url(" and takes the ")" into the token, which is why a Url opens no block for
  // blockEnds.
  Token consumeUrl() {
    Token token;
    token.type = TokenType::Url;
    while (isWhitespace(peek())) {
      ++pos_;
    }
    for (;;) {
      const char32_t c = peek();
      if (c == kEof) {
        return token;
      }
      ++pos_;
      if (c == ')') {
        return token;
      }
      // Whitespace may only trail the address: "url(a )" is a Url, "url(a b)" a BadUrl.
      if (isWhitespace(c)) {
        while (isWhitespace(peek())) {
          ++pos_;
        }
        if (peek() == ')') {
          ++pos_;
          return token;
        }
        if (peek() == kEof) {
          return token;
        }
        break;
      }
      if (c == '"' || c == '\'' || c == '(' || isNonPrintable(c)) {
        break;
      }
      if (c == '\\') {
        if (!validEscape(c, peek())) {
          break;
        }
        appendUtf8(token.value, consumeEscape());
        continue;
      }
      appendUtf8(token.value, c);
    }
    consumeBadUrlRemnants();
    token.type = TokenType::BadUrl;
    token.value.clear();
    return token;
  }

  Token consumeIdentLike() {
    Token token;
    token.value = consumeIdentSequence();
    // Compares the decoded name, so "\75rl(" counts as url as well; bit 0x20 folds the case.
    const bool url = token.value.size() == 3 && (token.value[0] | 0x20) == 'u' &&
                     (token.value[1] | 0x20) == 'r' && (token.value[2] | 0x20) == 'l';
    if (url && peek() == '(') {
      ++pos_;
      // Stops with one whitespace point left, so a quoted address gives Function, Whitespace,
      // String. Otherwise consumeUrl skips it.
      while (isWhitespace(peek()) && isWhitespace(peek(1))) {
        ++pos_;
      }
      const char32_t c = peek();
      if (c == '"' || c == '\'' || (isWhitespace(c) && (peek(1) == '"' || peek(1) == '\''))) {
        token.type = TokenType::Function;
        return token;
      }
      return consumeUrl();
    }
    if (peek() == '(') {
      ++pos_;
      token.type = TokenType::Function;
      return token;
    }
    token.type = TokenType::Ident;
    return token;
  }

  // The caller must have seen all length points, or pos_ would pass the end.
  Token simple(TokenType type, std::size_t length = 1) {
    pos_ += length;
    Token token;
    token.type = type;
    return token;
  }

  Token delim() {
    Token token;
    token.type = TokenType::Delim;
    appendUtf8(token.value, peek());
    ++pos_;
    return token;
  }

  Token next() {
    const char32_t c = peek();
    switch (c) {
      case kEof:
        // The cursor stays put here and run stops only on EndOfFile, so a default Token has to be
        // of that type.
        return Token{};
      case '\n':
      case '\t':
      case ' ':
        // Halts on the last whitespace point, which simple then steps over.
        while (isWhitespace(peek(1))) {
          ++pos_;
        }
        return simple(TokenType::Whitespace);
      case '"':
      case '\'':
        ++pos_;
        return consumeString(c);
      case '#':
        if (isIdentPoint(peek(1)) || validEscape(peek(1), peek(2))) {
          Token token;
          token.type = TokenType::Hash;
          ++pos_;
          // Tested before the name is consumed: "#a1" can be an id, "#1a" is a Hash that cannot.
          token.idHash = startsIdent(peek(), peek(1), peek(2));
          token.value = consumeIdentSequence();
          return token;
        }
        return delim();
      case '(':
        return simple(TokenType::OpenParen);
      case ')':
        return simple(TokenType::CloseParen);
      case '+':
        return startsNumber(c, peek(1), peek(2)) ? consumeNumeric() : delim();
      case ',':
        return simple(TokenType::Comma);
      case '-':
        if (startsNumber(c, peek(1), peek(2))) {
          return consumeNumeric();
        }
        // Must come before the identifier test, since "--" starts a name and "-->" would split
        // into "--" and ">".
        if (peek(1) == '-' && peek(2) == '>') {
          return simple(TokenType::Cdc, 3);
        }
        if (startsIdent(c, peek(1), peek(2))) {
          return consumeIdentLike();
        }
        return delim();
      case '.':
        return startsNumber(c, peek(1), peek(2)) ? consumeNumeric() : delim();
      case ':':
        return simple(TokenType::Colon);
      case ';':
        return simple(TokenType::Semicolon);
      case '<':
        if (peek(1) == '!' && peek(2) == '-' && peek(3) == '-') {
          return simple(TokenType::Cdo, 4);
        }
        return delim();
      case '@':
        if (startsIdent(peek(1), peek(2), peek(3))) {
          ++pos_;
          Token token;
          token.type = TokenType::AtKeyword;
          token.value = consumeIdentSequence();
          return token;
        }
        return delim();
      case '[':
        return simple(TokenType::OpenSquare);
      case '\\':
        if (validEscape(c, peek(1))) {
          return consumeIdentLike();
        }
        return delim();  // a parse error: the backslash stands for itself
      case ']':
        return simple(TokenType::CloseSquare);
      case '{':
        return simple(TokenType::OpenCurly);
      case '}':
        return simple(TokenType::CloseCurly);
      default:
        break;
    }
    if (isDigit(c)) {
      return consumeNumeric();
    }
    if (isIdentStart(c)) {
      return consumeIdentLike();
    }
    return delim();
  }

  Input in_;
  // Index of the next unread point, never beyond points.size().
  std::size_t pos_ = 0;
};

}  // namespace

// Tokens own their values; text matters afterwards only to callers that slice it by begin and end,
// as textOf does.
std::vector<Token> tokenize(std::string_view text) { return Tokenizer(preprocess(text)).run(); }

}  // namespace varnel::css
