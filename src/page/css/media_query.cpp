// SPDX-License-Identifier: GPL-3.0-or-later
#include "page/css/media_query.h"

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "infra/text.h"
#include "page/css/syntax.h"

namespace varnel::css {

namespace {

// Kleene's three values: an unknown feature is neither true nor false.
enum class Truth { False, True, Unknown };

// Unknown stays Unknown under negation, so "not (some-new-feature)" does not match any more than
// "(some-new-feature)" does.
Truth negate(Truth t) {
  return t == Truth::Unknown ? t : (t == Truth::True ? Truth::False : Truth::True);
}

// Both em and rem use it, since a media query is answered before any element has a font size: 48em
// is 768px, so "min-width: 48em" matches a viewport 780 wide and 49em, 784px, does not.
constexpr double kEm = 16;  // Chromium's initial font size

// Nothing for a token that is not a length. The feature then gives nothing as well, and inParens
// turns that into Unknown.
std::optional<double> lengthInPx(const Token& token, const Viewport& v) {
  // Zero is the one length that may go without a unit: "min-width: 0" is read, "min-width: 600" is
  // not.
  if (token.type == TokenType::Number) {
    return token.number == 0 ? std::optional<double>(0) : std::nullopt;
  }
  if (token.type != TokenType::Dimension) {
    return std::nullopt;
  }
  // A dimension token keeps its unit in value; lowered once here, so that "PX" and "Vw" are found
  // by the plain comparisons below.
  const std::string unit = asciiLowered(token.value);
  const double n = token.number;
  // The absolute units all hang on one inch being 96px: 72pt and 2.54cm both come to 96, and a q
  // is a quarter of a millimetre.
  static const std::array<std::pair<std::string_view, double>, 9> kAbsolute = {{
      {"px", 1},
      {"em", kEm},
      {"rem", kEm},
      {"in", 96},
      {"cm", 96 / 2.54},
      {"mm", 96 / 25.4},
      {"q", 96 / 101.6},
      {"pt", 96.0 / 72},
      {"pc", 16},
  }};
  for (const auto& [name, factor] : kAbsolute) {
    if (unit == name) {
      return n * factor;
    }
  }
  // Viewport units, with the small, large and dynamic variants all the same here.
  std::string_view u = unit;
  // Turns "svw", "lvh" or "dvi" into its two-letter form. The min and max variants are five
  // letters long, so they pass by here and are compared whole through unit below.
  if (u.size() == 3 && (u[0] == 's' || u[0] == 'l' || u[0] == 'd')) {
    u.remove_prefix(1);
  }
  // The inline axis is taken as horizontal and the block axis as vertical, so vi equals vw and vb
  // equals vh. At 780 wide, 50vw is 390px.
  if (u == "vw" || u == "vi") return n * v.width / 100;
  if (u == "vh" || u == "vb") return n * v.height / 100;
  if (u == "vmin" || unit == "svmin" || unit == "lvmin" || unit == "dvmin")
    return n * std::min(v.width, v.height) / 100;
  if (u == "vmax" || unit == "svmax" || unit == "lvmax" || unit == "dvmax")
    return n * std::max(v.width, v.height) / 100;
  return std::nullopt;
}

// Everything is brought to dots per px, with 96px to the inch: 192dpi gives 2, and dpcm goes
// through 2.54cm to the inch. A bare number is refused, unlike the zero that lengthInPx takes.
std::optional<double> resolutionInDppx(const Token& token) {
  if (token.type != TokenType::Dimension) {
    return std::nullopt;
  }
  const std::string unit = asciiLowered(token.value);
  if (unit == "dppx" || unit == "x") return token.number;
  if (unit == "dpi") return token.number / 96;
  if (unit == "dpcm") return token.number * 2.54 / 96;
  return std::nullopt;
}

// Decides how number() reads the value after the colon or operator. Discrete is the odd one: it
// has a keyword instead of a number and takes neither min-/max- nor a comparison.
enum class Kind { Length, Ratio, Resolution, Integer, Number, Discrete };

// One row of the feature table. A range feature fills number and leaves value empty, a discrete
// one does the reverse.
struct Feature {
  std::string_view name;
  Kind kind;
  double number;           // the value of a range feature (a ratio as its quotient)
  std::string_view value;  // a discrete feature's keyword
  bool booleanTrue;        // what (name) alone gives
};

// Builds the answers for one viewport. A new row changes the array size here and in Parser's
// features_, and a new discrete row also needs its keywords in knownKeyword. The ratio rows hold
// quotients: 780 / 437 is about 1.785, so "min-aspect-ratio: 16/9" (1.778) matches and
// "aspect-ratio: 16/9" does not.
std::array<Feature, 30> features(const Viewport& v) {
  return {{
      {"width", Kind::Length, v.width, {}, v.width != 0},
      {"height", Kind::Length, v.height, {}, v.height != 0},
      {"device-width", Kind::Length, v.deviceWidth, {}, true},
      {"device-height", Kind::Length, v.deviceHeight, {}, true},
      {"aspect-ratio", Kind::Ratio, v.width / v.height, {}, true},
      {"device-aspect-ratio", Kind::Ratio, v.deviceWidth / v.deviceHeight, {}, true},
      {"resolution", Kind::Resolution, v.dppx, {}, true},
      {"-webkit-device-pixel-ratio", Kind::Number, v.dppx, {}, true},
      {"color", Kind::Integer, 8, {}, true},
      {"color-index", Kind::Integer, 0, {}, false},
      {"monochrome", Kind::Integer, 0, {}, false},
      {"grid", Kind::Integer, 0, {}, false},
      {"-webkit-transform-3d", Kind::Integer, 1, {}, true},
      {"orientation", Kind::Discrete, 0, v.width > v.height ? "landscape" : "portrait", true},
      {"hover", Kind::Discrete, 0, "none", false},
      {"any-hover", Kind::Discrete, 0, "none", false},
      {"pointer", Kind::Discrete, 0, "none", false},
      {"any-pointer", Kind::Discrete, 0, "none", false},
      {"prefers-color-scheme", Kind::Discrete, 0, "light", true},
      {"prefers-reduced-motion", Kind::Discrete, 0, "no-preference", false},
      {"prefers-contrast", Kind::Discrete, 0, "no-preference", false},
      {"prefers-reduced-transparency", Kind::Discrete, 0, "no-preference", false},
      {"forced-colors", Kind::Discrete, 0, "none", false},
      {"scripting", Kind::Discrete, 0, "enabled", true},
      {"update", Kind::Discrete, 0, "fast", true},
      {"overflow-block", Kind::Discrete, 0, "scroll", true},
      {"overflow-inline", Kind::Discrete, 0, "scroll", true},
      {"display-mode", Kind::Discrete, 0, "browser", true},
      {"color-gamut", Kind::Discrete, 0, "srgb", true},
      {"dynamic-range", Kind::Discrete, 0, "standard", true},
  }};
}

// Keywords a discrete feature may take, so that a wrong one makes the query invalid.
bool knownKeyword(std::string_view feature, std::string_view word) {
  // Five is the longest keyword list; the shorter ones are padded with empty views.
  struct Values {
    std::string_view feature;
    std::array<std::string_view, 5> words;
  };
  static constexpr std::array<Values, 17> kValues = {{
      {"orientation", {"portrait", "landscape"}},
      {"hover", {"none", "hover"}},
      {"any-hover", {"none", "hover"}},
      {"pointer", {"none", "coarse", "fine"}},
      {"any-pointer", {"none", "coarse", "fine"}},
      {"prefers-color-scheme", {"light", "dark"}},
      {"prefers-reduced-motion", {"no-preference", "reduce"}},
      {"prefers-contrast", {"no-preference", "more", "less", "custom"}},
      {"prefers-reduced-transparency", {"no-preference", "reduce"}},
      {"forced-colors", {"none", "active"}},
      {"scripting", {"none", "initial-only", "enabled"}},
      {"update", {"none", "slow", "fast"}},
      {"overflow-block", {"none", "scroll", "paged"}},
      {"overflow-inline", {"none", "scroll"}},
      {"display-mode",
       {"browser", "fullscreen", "standalone", "minimal-ui", "window-controls-overlay"}},
      {"color-gamut", {"srgb", "p3", "rec2020"}},
      {"dynamic-range", {"standard", "high"}},
  }};
  // The names are compared exactly because the caller passes the table's own lower-case name, not
  // the page's spelling.
  for (const Values& values : kValues) {
    if (values.feature == feature) {
      for (const std::string_view w : values.words) {
        // Skips the padding, so that an empty word cannot match it.
        if (!w.empty() && equalsIgnoringAsciiCase(w, word)) return true;
      }
      return false;
    }
  }
  // A discrete feature without a row here has no accepted keyword, so "(name: keyword)" would be
  // Unknown for whatever keyword the page writes.
  return false;
}

// A cursor over the tokens of one query, or of one pair of parentheses inside it. Two kinds of
// failure are kept apart: an empty optional means the tokens do not fit the grammar,
// Truth::Unknown means that they do but ask something the table cannot answer.
class Parser {
 public:
  // The block ends are worked out anew for these tokens, so the indexes in ends_ count from the
  // start of this span and not from the enclosing query's. depth is the number of parentheses
  // already around it.
  Parser(std::span<const Token> tokens, const Viewport& viewport, std::size_t depth = 0)
      : t_(tokens),
        ends_(blockEnds(tokens)),
        features_(features(viewport)),
        v_(viewport),
        depth_(depth) {}

  // One query of the list; nothing when it does not parse.
  std::optional<Truth> query() {
    skipSpace();
    // An empty query, as between the commas of "print,,screen", does not parse and so does not
    // match, although an entirely empty list does.
    if (atEnd()) return std::nullopt;
    // <media-condition>
    if (t_[i_].type == TokenType::OpenParen || t_[i_].type == TokenType::Function ||
        isIdent(t_[i_], "not")) {
      // "not" may begin a condition or a media type. "not screen" is tried as a condition first,
      // fails at "screen" where a parenthesis is needed, and is read again from here as a media
      // type.
      const std::size_t mark = i_;
      if (auto c = condition(true)) {
        skipSpace();
        // Unknown may be returned as it is: the list function compares with True alone, so it
        // counts as no match.
        if (atEnd()) return c;
      }
      i_ = mark;
      // A parenthesis or a function cannot begin a media type, so there is no second reading to
      // try.
      if (!isIdent(t_[i_], "not")) return std::nullopt;
    }
    // [not | only]? <media-type> [and <media-condition-without-or>]?
    bool negated = false;
    if (isIdent(t_[i_], "not") || isIdent(t_[i_], "only")) {
      // "only" is read and has no effect; "not" is kept until the whole query has its answer,
      // because it negates the type and its conditions together.
      negated = isIdent(t_[i_], "not");
      ++i_;
      skipSpace();
    }
    if (atEnd() || t_[i_].type != TokenType::Ident) return std::nullopt;
    const std::string_view type = t_[i_].value;
    // These words belong to the grammar. Taken as unknown media types they would make "not and" a
    // true query.
    for (const std::string_view reserved : {"not", "and", "or", "only", "layer"}) {
      if (equalsIgnoringAsciiCase(type, reserved)) return std::nullopt;
    }
    ++i_;
    // A type other than these two, such as print or a made-up word, is False and not an error, so
    // "not print" matches.
    Truth result = equalsIgnoringAsciiCase(type, "all") || equalsIgnoringAsciiCase(type, "screen")
                       ? Truth::True
                       : Truth::False;
    skipSpace();
    if (!atEnd()) {
      if (!isIdent(t_[i_], "and")) return std::nullopt;
      ++i_;
      skipSpace();
      // With "or" not allowed here, "screen and (a) or (b)" stops before the "or", and the check
      // for the end below refuses the query.
      const auto c = condition(false);
      if (!c) return std::nullopt;
      skipSpace();
      if (!atEnd()) return std::nullopt;
      // False wins over Unknown: "not print and (foo)" is False before the negation and therefore
      // matches, while "not screen and (foo)" is Unknown and does not.
      result = result == Truth::False ? Truth::False : *c;
    }
    // An unknown feature makes the whole query false, also under "not".
    if (result == Truth::Unknown) return Truth::False;
    return negated ? negate(result) : result;
  }

 private:
  // Both tests are needed: a query cut out of a list or out of parentheses ends with its span,
  // with no end-of-file token of its own.
  bool atEnd() const { return i_ >= t_.size() || t_[i_].type == TokenType::EndOfFile; }
  void skipSpace() {
    while (!atEnd() && isWhitespace(t_[i_])) ++i_;
  }

  // <media-condition>, or <media-condition-without-or> when !allowOr.
  std::optional<Truth> condition(bool allowOr) {
    skipSpace();
    if (atEnd()) return std::nullopt;
    if (isIdent(t_[i_], "not")) {
      ++i_;
      skipSpace();
      // "not" takes a single parenthesis. In "not (a) and (b)" the rest is left unread, and the
      // caller finds it when it checks for the end.
      const auto inner = inParens();
      if (!inner) return std::nullopt;
      return negate(*inner);
    }
    auto result = inParens();
    if (!result) return std::nullopt;
    std::string_view joiner;
    while (true) {
      // When no joiner follows, the cursor goes back to before the spaces, so that this method
      // consumes no more than the condition.
      const std::size_t mark = i_;
      skipSpace();
      if (atEnd() || !(isIdent(t_[i_], "and") || (allowOr && isIdent(t_[i_], "or")))) {
        i_ = mark;
        break;
      }
      const std::string_view word = isIdent(t_[i_], "and") ? "and" : "or";
      // One level may use "and" or "or" but not both; "(a) and (b) or (c)" needs parentheses of
      // its own.
      if (!joiner.empty() && joiner != word) return std::nullopt;
      joiner = word;
      ++i_;
      skipSpace();
      const auto next = inParens();
      if (!next) return std::nullopt;
      // The three-valued "and": one False settles it, otherwise one Unknown does, and True is left
      // only when both are True. The loop goes on after a False, because a syntax error further on
      // must still make the query invalid.
      if (word == "and") {
        if (*result == Truth::False || *next == Truth::False) {
          result = Truth::False;
        } else if (*result == Truth::Unknown || *next == Truth::Unknown) {
          result = Truth::Unknown;
        }
      } else {
        // The three-valued "or": one True settles it, so "(foo) or (min-width: 1px)" matches
        // although foo is unknown.
        if (*result == Truth::True || *next == Truth::True) {
          result = Truth::True;
        } else if (*result == Truth::Unknown || *next == Truth::Unknown) {
          result = Truth::Unknown;
        }
      }
    }
    return result;
  }

  // <media-in-parens>: a condition or a feature in parentheses, or anything enclosed.
  std::optional<Truth> inParens() {
    if (atEnd()) return std::nullopt;
    const TokenType type = t_[i_].type;
    // A function in this place is grammatical but has no meaning here. The cursor jumps past its
    // closing parenthesis so that a joiner after it can still be read.
    if (type == TokenType::Function) {
      i_ = ends_[i_] + 1;
      return Truth::Unknown;
    }
    if (type != TokenType::OpenParen) return std::nullopt;
    const std::size_t close = ends_[i_];
    // The end lies outside these tokens when the parenthesis is not closed among them; the check
    // keeps the subspan below within bounds.
    if (close >= t_.size()) return std::nullopt;
    const std::span<const Token> inside = t_.subspan(i_ + 1, close - i_ - 1);
    // Moved before the contents are judged, so the caller goes on after the parenthesis whatever
    // they turn out to be.
    i_ = close + 1;
    // Parentheses deeper than any real query: invalid rather than a deep recursion.
    constexpr std::size_t kMaxDepth = 32;
    // The outermost parser has depth 0, so 32 parentheses may stand inside each other and the 33rd
    // is refused.
    if (depth_ >= kMaxDepth) return std::nullopt;
    Parser nested(inside, v_, depth_ + 1);
    nested.skipSpace();
    // Contents beginning with "(" or "not" may be a condition in parentheses. It counts only if it
    // uses up all of them; otherwise they get a second chance as a feature.
    if (!nested.atEnd() && (nested.t_[nested.i_].type == TokenType::OpenParen ||
                            isIdent(nested.t_[nested.i_], "not"))) {
      if (const auto c = nested.condition(true)) {
        nested.skipSpace();
        if (nested.atEnd()) return c;
      }
    }
    // Where feature() gives nothing the answer is Unknown, not a syntax error: "(width: red) or
    // (color)" still matches through its second half.
    if (const auto f = feature(inside)) return f;
    return Truth::Unknown;
  }

  // The pointer goes into features_ and holds as long as this parser. Null means a name that the
  // table does not have.
  const Feature* find(std::string_view name) const {
    for (const Feature& f : features_) {
      if (equalsIgnoringAsciiCase(f.name, name)) return &f;
    }
    return nullptr;
  }

  // A value of the feature's type from the tokens (a ratio may take three: a / b).
  std::optional<double> number(const Feature& f, std::span<const Token> value) const {
    // Spaces are dropped first, so "16/9" and "16 / 9" both come down to three parts.
    std::vector<const Token*> parts;
    for (const Token& token : value) {
      if (!isWhitespace(token)) parts.push_back(&token);
    }
    if (parts.empty()) return std::nullopt;
    switch (f.kind) {
      case Kind::Length:
        return parts.size() == 1 ? lengthInPx(*parts[0], v_) : std::nullopt;
      case Kind::Resolution:
        return parts.size() == 1 ? resolutionInDppx(*parts[0]) : std::nullopt;
      case Kind::Integer:
        // The tokenizer's integer flag is asked, not the value, so a number written with a
        // fraction is refused even where it is whole.
        if (parts.size() == 1 && parts[0]->type == TokenType::Number && parts[0]->integer)
          return parts[0]->number;
        return std::nullopt;
      case Kind::Number:
        if (parts.size() == 1 && parts[0]->type == TokenType::Number) return parts[0]->number;
        return std::nullopt;
      case Kind::Ratio: {
        // A single number is a ratio to one: "aspect-ratio: 2" means 2/1.
        if (parts.size() == 1 && parts[0]->type == TokenType::Number && parts[0]->number >= 0)
          return parts[0]->number;
        if (parts.size() == 3 && parts[0]->type == TokenType::Number && isDelim(*parts[1], '/') &&
            parts[2]->type == TokenType::Number && parts[0]->number >= 0 && parts[2]->number >= 0) {
          // Negative parts are already out. 0/0 gives NaN, for which every comparison below is
          // false; 16/0 gives infinity, so "max-aspect-ratio: 16/0" holds for a finite ratio and
          // the min- form does not.
          if (parts[2]->number == 0) return parts[0]->number == 0 ? std::nan("") : INFINITY;
          return parts[0]->number / parts[2]->number;
        }
        return std::nullopt;
      }
      case Kind::Discrete:
        return std::nullopt;
    }
    return std::nullopt;
  }

  // op is one of "=", "<", "<=", ">" and ">=", the last being what is left when the others do not
  // fit.
  static bool compare(double left, std::string_view op, double right) {
    // Unit conversions leave rounding errors, so values this close count as equal. The strict
    // operators must clear the margin: at a width of 780, "< 780px" is false and "<= 780px" is
    // true.
    constexpr double kEpsilon = 1e-9;
    if (op == "=") return std::fabs(left - right) < kEpsilon;
    if (op == "<") return left < right - kEpsilon;
    if (op == "<=") return left <= right + kEpsilon;
    if (op == ">") return left > right + kEpsilon;
    return left >= right - kEpsilon;
  }

  // "(name)", "(name: value)", "(min-name: value)" and the range forms.
  std::optional<Truth> feature(std::span<const Token> inside) const {
    const std::span<const Token> body = trimmed(inside);
    if (body.empty()) return std::nullopt;
    // The plain and boolean forms.
    if (body[0].type == TokenType::Ident) {
      // k becomes the first token after the name that is not a space. The end makes it the boolean
      // form and a colon the plain one; anything else, as the ">" in "width > 600px", goes on to
      // range().
      std::size_t k = 1;
      while (k < body.size() && isWhitespace(body[k])) ++k;
      if (k == body.size() || body[k].type == TokenType::Colon) {
        std::string_view name = body[0].value;
        std::string_view prefix;
        for (const std::string_view p : {"min-", "max-"}) {
          if (startsWithIgnoringAsciiCase(name, p)) {
            prefix = p;
            // Four is the length of both "min-" and "max-".
            name.remove_prefix(4);
          }
        }
        // The prefixed WebKit forms: -webkit-min-device-pixel-ratio.
        if (prefix.empty()) {
          for (const std::string_view p : {"-webkit-min-", "-webkit-max-"}) {
            if (startsWithIgnoringAsciiCase(name, p)) {
              // Twelve characters make up "-webkit-min-", and from the eighth on it reads "min-",
              // the same prefix as in the ordinary form. The rest must be device-pixel-ratio,
              // which is then replaced by the table's full name for find().
              prefix = p.substr(8);
              name = body[0].value.substr(12);
              static const std::string kWebkitRatio = "-webkit-device-pixel-ratio";
              if (!equalsIgnoringAsciiCase(name, "device-pixel-ratio")) return Truth::Unknown;
              name = kWebkitRatio;
            }
          }
        }
        const Feature* f = find(name);
        // A name that is not in the table is Unknown and not False, or "not (name)" would match.
        if (f == nullptr) return Truth::Unknown;
        if (k == body.size()) {
          // "(min-width)" says nothing without a value.
          if (!prefix.empty()) return std::nullopt;
          return f->booleanTrue ? Truth::True : Truth::False;
        }
        const std::span<const Token> value = trimmed(body.subspan(k + 1));
        if (f->kind == Kind::Discrete) {
          // A keyword the feature does not have gives nothing, hence Unknown, and a valid one that
          // merely differs is False. The difference shows under "not": "not (hover: hover)"
          // matches, "not (hover: maybe)" does not.
          if (!prefix.empty() || value.size() != 1 || value[0].type != TokenType::Ident ||
              !knownKeyword(f->name, value[0].value)) {
            return std::nullopt;
          }
          return equalsIgnoringAsciiCase(value[0].value, f->value) ? Truth::True : Truth::False;
        }
        const auto n = number(*f, value);
        if (!n) return std::nullopt;
        // The feature's own value stands on the left: "min-width: 768px" becomes 780 >= 768.
        const std::string_view op = prefix == "min-" ? ">=" : prefix == "max-" ? "<=" : "=";
        return compare(f->number, op, *n) ? Truth::True : Truth::False;
      }
    }
    return range(body);
  }

  // value op name, name op value, value op name op value.
  std::optional<Truth> range(std::span<const Token> body) const {
    struct Part {
      std::span<const Token> tokens;
    };
    std::vector<Part> operands;
    std::vector<std::string> ops;
    std::size_t start = 0;
    // Splits the body at its operators, so there is one operand more than there are operators.
    // "400px <= width <= 700px" gives the operands 400px, width and 700px and two "<=".
    for (std::size_t k = 0; k < body.size(); ++k) {
      if (isDelim(body[k], '<') || isDelim(body[k], '>') || isDelim(body[k], '=')) {
        std::string op = body[k].value;
        // The "=" must follow at once. With a space between them, "< =" makes two operators with
        // an empty operand in the middle, which is refused below.
        if (!isDelim(body[k], '=') && k + 1 < body.size() && isDelim(body[k + 1], '=')) {
          op += '=';
        }
        operands.push_back({trimmed(body.subspan(start, k - start))});
        ops.push_back(op);
        // Steps over the "=" of a two-character operator; the loop's own step takes the first
        // character.
        k += op.size() - 1;
        start = k + 1;
      }
    }
    operands.push_back({trimmed(body.subspan(start))});
    if (ops.empty() || ops.size() > 2) return std::nullopt;
    for (const Part& p : operands) {
      if (p.tokens.empty()) return std::nullopt;
    }
    const auto nameAt = [&](std::size_t i) -> const Feature* {
      const auto& tokens = operands[i].tokens;
      if (tokens.size() != 1 || tokens[0].type != TokenType::Ident) return nullptr;
      return find(tokens[0].value);
    };
    // Tells only that the operand is a single identifier. It is asked after nameAt has found
    // nothing there, so a true answer means a feature name the table lacks.
    const auto unknownName = [&](std::size_t i) {
      const auto& tokens = operands[i].tokens;
      return tokens.size() == 1 && tokens[0].type == TokenType::Ident;
    };
    if (ops.size() == 1) {
      const Feature* f = nameAt(0);
      std::string op = ops[0];
      std::size_t valueAt = 1;
      if (f == nullptr) {
        f = nameAt(1);
        valueAt = 0;
        if (f == nullptr) {
          // A lone identifier that names no feature is Unknown, as in the plain form; with no
          // identifier on either side this is not a range at all.
          return unknownName(0) || unknownName(1) ? std::optional<Truth>(Truth::Unknown)
                                                  : std::nullopt;
        }
        // "value < name" reads as "name > value".
        if (op[0] == '<')
          op[0] = '>';
        else if (op[0] == '>')
          op[0] = '<';
      }
      if (f->kind == Kind::Discrete) return std::nullopt;
      const auto n = number(*f, operands[valueAt].tokens);
      if (!n) return std::nullopt;
      return compare(f->number, op, *n) ? Truth::True : Truth::False;
    }
    // a < name < b: both operators the same way.
    if (ops[0] == "=" || ops[1] == "=" || ops[0][0] != ops[1][0]) return std::nullopt;
    const Feature* f = nameAt(1);
    if (f == nullptr) return unknownName(1) ? std::optional<Truth>(Truth::Unknown) : std::nullopt;
    if (f->kind == Kind::Discrete) return std::nullopt;
    const auto a = number(*f, operands[0].tokens);
    const auto b = number(*f, operands[2].tokens);
    if (!a || !b) return std::nullopt;
    // a op name  ==  name op' a
    std::string first = ops[0];
    // Only the first operator is turned, since its value stands left of the name. "400px <= width
    // <= 700px" is tested as 780 >= 400 and 780 <= 700, which is False.
    first[0] = first[0] == '<' ? '>' : '<';
    return compare(f->number, first, *a) && compare(f->number, ops[1], *b) ? Truth::True
                                                                           : Truth::False;
  }

  // Not owned: the caller's tokens must outlive the parser, and a nested parser looks into the
  // same ones.
  std::span<const Token> t_;
  // For a token that opens a block, the index of the one that closes it, counted in t_.
  std::vector<std::size_t> ends_;
  std::array<Feature, 30> features_;
  Viewport v_;
  std::size_t depth_;
  std::size_t i_ = 0;
};

}  // namespace

// The list is an "or" over its queries: the first that is True ends the search. A query that does
// not parse is passed over without spoiling the others.
bool matchesMediaQueryList(std::span<const Token> tokens, const Viewport& viewport) {
  const std::span<const Token> list = trimmed(tokens);
  if (list.empty()) {
    return true;
  }
  const std::vector<std::size_t> ends = blockEnds(list);
  std::size_t start = 0;
  for (std::size_t i = 0; i <= list.size(); ++i) {
    // Jumps over whole blocks, so a comma inside parentheses or a function does not split the
    // list. The clamp matters for a block that is never closed: without it i could leap past
    // list.size() and the last query would not be tested.
    if (i < list.size() && opensBlock(list[i].type)) {
      i = std::min(ends[i], list.size() - 1);
      continue;
    }
    // The end of the list closes the last query as a comma would; this is why the loop runs up to
    // and including list.size().
    if (i == list.size() || list[i].type == TokenType::Comma) {
      Parser parser(list.subspan(start, i - start), viewport);
      // An empty optional and Unknown both differ from True, so neither matches.
      if (parser.query() == Truth::True) {
        return true;
      }
      start = i + 1;
    }
  }
  return false;
}

bool matchesMediaAttribute(std::string_view text, const Viewport& viewport) {
  // The spans in the parser point into this vector, which therefore has to live until the answer
  // is there.
  const std::vector<Token> tokens = tokenize(text);
  return matchesMediaQueryList(tokens, viewport);
}

}  // namespace varnel::css
