// SPDX-License-Identifier: GPL-3.0-or-later
#include "page/css/rule_set.h"

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <functional>

#include "infra/text.h"
#include "page/css/media_query.h"
#include "page/css/syntax.h"

namespace varnel::css {

namespace {

// Where a list of rules or a block's contents sits: the rules around it.
struct Context {
  std::shared_ptr<const SelectorList> parent;  // the enclosing style rule's or @scope's selectors
  Relation relation = Relation::Nested;        // Scoped: parent is an @scope's roots
  bool inRule = false;                         // inside a style rule's block
  // The innermost @scope around, copied into each rule made under it.
  std::shared_ptr<const ScopeRule> scope;
  // An index into the set's layers; 0 is the root, where unlayered rules go.
  std::uint32_t layer = 0;
  // How many style and block at-rules are open around this place. enter() holds it against the
  // limit.
  std::size_t depth = 0;
};

// Splits "value !important" into the value and its importance.
std::span<const Token> withoutImportant(std::span<const Token> value, bool& important) {
  // important is set on each call, so a caller need not clear it. The result is a part of the same
  // tokens and copies nothing.
  value = trimmed(value);
  important = false;
  if (value.size() >= 2 && isIdent(value.back(), "important")) {
    // Spaces may stand between the "!" and the word. In "red ! important" k walks back from the
    // word to just after the "!", and the tokens before that, trimmed, leave "red".
    std::size_t k = value.size() - 1;
    while (k > 0 && isWhitespace(value[k - 1])) --k;
    if (k > 0 && isDelim(value[k - 1], '!')) {
      important = true;
      return trimmed(value.first(k - 1));
    }
  }
  // The word without its "!" stays part of the value.
  return value;
}

// Whether @supports' condition holds for what the reader supports; nothing when it does not
// parse.
class SupportsParser {
 public:
  // offset is the index in the sheet's token list of the first token given here, since ends counts
  // from the start of the sheet. The references are kept, so ends, limits and namespaces must
  // outlive the parser.
  SupportsParser(std::span<const Token> tokens, const std::vector<std::size_t>& ends,
                 std::size_t offset, const SelectorLimits& limits, const Namespaces& namespaces,
                 std::size_t depth = 0)
      : t_(tokens),
        ends_(ends),
        offset_(offset),
        limits_(limits),
        namespaces_(namespaces),
        depth_(depth) {}

  // Reads all of its tokens or fails. Nothing means a syntax error, which drops the whole rule,
  // while false is a proper answer that leaves only its contents out.
  std::optional<bool> condition() {
    skipSpace();
    if (atEnd()) return std::nullopt;
    if (isIdent(t_[i_], "not")) {
      ++i_;
      skipSpace();
      const auto inner = inParens();
      if (!inner) return std::nullopt;
      skipSpace();
      // "not" covers one parenthesis and nothing may follow it: "not (a) and (b)" is invalid.
      return atEnd() ? std::optional<bool>(!*inner) : std::nullopt;
    }
    auto result = inParens();
    if (!result) return std::nullopt;
    std::string_view joiner;
    while (true) {
      skipSpace();
      if (atEnd()) return result;
      const bool conj = isIdent(t_[i_], "and");
      if (!conj && !isIdent(t_[i_], "or")) return std::nullopt;
      const std::string_view word = conj ? "and" : "or";
      // "and" and "or" cannot be mixed at one level without parentheses.
      if (!joiner.empty() && joiner != word) return std::nullopt;
      joiner = word;
      ++i_;
      // "and" and "or" need whitespace after them, or "and(" would be a function.
      if (atEnd() || !isWhitespace(t_[i_])) return std::nullopt;
      skipSpace();
      const auto next = inParens();
      if (!next) return std::nullopt;
      // The right side has been parsed by now even if the left one already decides, so an error
      // there still makes the condition invalid.
      result = conj ? (*result && *next) : (*result || *next);
    }
  }

 private:
  bool atEnd() const { return i_ >= t_.size() || t_[i_].type == TokenType::EndOfFile; }
  void skipSpace() {
    while (!atEnd() && isWhitespace(t_[i_])) ++i_;
  }
  // Brings a block's end from the sheet's indexes to this span's. With offset_ 5, the block opened
  // at t_[2] is the sheet's token 7; if that closes at token 10, the answer is 5. An unclosed
  // block ends with the span.
  std::size_t endOf(std::size_t i) const {
    return std::min(ends_[i + offset_] - offset_, t_.size());
  }

  // Nothing when no parenthesis or function stands here. Contents that are merely not understood
  // give false, which a "not" in front turns into true.
  std::optional<bool> inParens() {
    if (atEnd()) return std::nullopt;
    const Token& open = t_[i_];
    const std::size_t close = endOf(i_);
    if (open.type == TokenType::Function) {
      const std::span<const Token> inside = t_.subspan(i_ + 1, close - i_ - 1);
      i_ = close + 1;
      if (equalsIgnoringAsciiCase(open.value, "selector")) {
        const std::span<const Token> list = trimmed(inside);
        for (const Token& token : list) {
          if (token.type == TokenType::Comma) return false;  // one complex selector only
        }
        // Asks the same selector parser, with the same limits and namespaces, that styleRule uses,
        // so the answer agrees with what the sheet's rules may contain.
        return !list.empty() && parseSelectorList(list, limits_, nullptr, &namespaces_).has_value();
      }
      return false;  // general-enclosed: font-tech(), font-format() and the rest
    }
    if (open.type != TokenType::OpenParen) return std::nullopt;
    const std::span<const Token> inside = t_.subspan(i_ + 1, close - i_ - 1);
    // Has to be taken before i_ moves on: the contents begin one token after the parenthesis.
    const std::size_t innerOffset = offset_ + i_ + 1;
    i_ = close + 1;
    const std::span<const Token> body = trimmed(inside);
    if (body.empty()) return false;
    // An identifier followed by a colon is a declaration to test. "not" is kept out because it
    // begins a nested condition.
    if (body[0].type == TokenType::Ident && !isIdent(body[0], "not")) {
      std::size_t k = 1;
      while (k < body.size() && isWhitespace(body[k])) ++k;
      if (k < body.size() && body[k].type == TokenType::Colon) {
        bool important = false;
        // The importance is taken off and ignored; support depends on the name and the value.
        return supportsDeclaration(body[0].value, withoutImportant(body.subspan(k + 1), important));
      }
    }
    // Parentheses deeper than any real condition: invalid rather than a deep recursion.
    constexpr std::size_t kMaxDepth = 32;
    if (depth_ >= kMaxDepth) return std::nullopt;
    // The nested parser gets the same ends_ with a larger offset, so no block ends are worked out
    // again.
    SupportsParser nested(inside, ends_, innerOffset, limits_, namespaces_, depth_ + 1);
    if (const auto c = nested.condition()) return c;
    return false;  // general-enclosed
  }

  std::span<const Token> t_;
  const std::vector<std::size_t>& ends_;
  std::size_t offset_;
  const SelectorLimits& limits_;
  const Namespaces& namespaces_;
  std::size_t depth_;
  std::size_t i_ = 0;
};

}  // namespace

// Parses one sheet into the rule set.
class SheetParser {
 public:
  // The text is only viewed and importChain is shared with the parsers of the importing sheets, so
  // both must outlive this one. tokens_ has to stay declared before ends_, which is computed from
  // it. owner is the element whose parent becomes the root of an @scope without a start.
  SheetParser(RuleSet& set, std::string_view text, std::string_view baseUrl,
              std::size_t importDepth, std::vector<std::string>& importChain,
              const GumboNode* owner = nullptr)
      : set_(set),
        text_(text),
        tokens_(tokenize(text)),
        ends_(blockEnds(tokens_)),
        baseUrl_(baseUrl),
        importDepth_(importDepth),
        importChain_(importChain),
        owner_(owner) {}

  // layer is where an importing rule has put the sheet, and 0 for one of the document's own.
  // Nesting starts from zero again in each sheet.
  void sheet(std::uint32_t layer) {
    Context context;
    context.layer = layer;
    ruleList(0, tokens_.size(), context, true);
  }

  // The declarations of a block's contents, rules in it passed over.
  void declarationsOnly(std::vector<Declaration>& out) {
    // Serves style attributes, which have no selectors: at-rules and anything that reads as a
    // nested rule are stepped over without being parsed.
    std::size_t i = 0;
    const std::size_t end = tokens_.size();
    while (i < end && tokens_[i].type != TokenType::EndOfFile) {
      const TokenType type = tokens_[i].type;
      if (type == TokenType::Whitespace || type == TokenType::Semicolon) {
        ++i;
      } else if (type == TokenType::AtKeyword) {
        i = skipAtRule(i, end);
      } else {
        const std::size_t after = declaration(i, end, out);
        // What is not a declaration is skipped as a rule would be, up to its block or the next
        // semicolon, so one bad piece does not take the rest of the attribute with it.
        i = after != kNotDeclaration ? after : skipQualifiedRule(i, end);
      }
    }
  }

 private:
  // The largest index, which no position in the tokens can have.
  static constexpr std::size_t kNotDeclaration = static_cast<std::size_t>(-1);

  bool atEnd(std::size_t i, std::size_t end) const {
    return i >= end || tokens_[i].type == TokenType::EndOfFile;
  }
  // The token after the component value at i (a whole block when i opens one).
  std::size_t next(std::size_t i) const {
    // Going by component values keeps a semicolon or brace inside brackets from ending the
    // construct around it. The clamp lets an unclosed block run to the end of the tokens and no
    // further.
    return opensBlock(tokens_[i].type) ? std::min(ends_[i], tokens_.size() - 1) + 1 : i + 1;
  }
  std::span<const Token> range(std::size_t from, std::size_t to) const {
    // The end is clamped and a start at or past it gives an empty span, so a declaration without a
    // value needs no special case.
    to = std::min(to, tokens_.size());
    return from < to ? std::span<const Token>(tokens_).subspan(from, to - from)
                     : std::span<const Token>();
  }
  // The end of the block opened at i, exclusive of its closing token.
  std::size_t blockEnd(std::size_t i) const { return std::min(ends_[i], tokens_.size()); }

  // Must be called before a block is descended into. It bounds the recursion through ruleList,
  // atRule, styleRule and blockContents: with the limit at 32, the 33rd rule inside the others
  // throws.
  void enter(const Context& context) const {
    if (context.depth >= set_.limits_.ruleNesting) {
      throw SheetTooCostly("rules nested deeper than " + std::to_string(set_.limits_.ruleNesting));
    }
  }

  // A list of rules: a sheet's top level or the block of a conditional rule.
  void ruleList(std::size_t i, std::size_t end, const Context& context, bool top) {
    while (!atEnd(i, end)) {
      const TokenType type = tokens_[i].type;
      // The HTML comment marks "<!--" and "-->" are skipped at a sheet's top level alone; inside a
      // block they become part of the next rule's prelude.
      if (type == TokenType::Whitespace ||
          (top && (type == TokenType::Cdo || type == TokenType::Cdc))) {
        ++i;
      } else if (type == TokenType::AtKeyword) {
        i = atRule(i, end, context, top);
      } else {
        i = qualifiedRule(i, end, context, false, top);
      }
    }
  }

  // A style rule; nested ones stop at a ";" of the enclosing block.
  std::size_t qualifiedRule(std::size_t i, std::size_t end, const Context& context, bool nested,
                            bool top = false) {
    const std::size_t start = i;
    while (!atEnd(i, end)) {
      const TokenType type = tokens_[i].type;
      if (type == TokenType::OpenCurly) {
        const std::size_t close = blockEnd(i);
        // The stage moves on only when the selectors were valid, so a broken rule ahead of an
        // @import does not disable it.
        if (styleRule(range(start, i), i + 1, close, context) && top) {
          stage_ = Stage::Rules;
        }
        // The closing brace is consumed too, but never beyond the end that the caller gave.
        return std::min(close + 1, end);
      }
      if (nested && type == TokenType::Semicolon) {
        return i + 1;  // a bad declaration's remnants
      }
      i = next(i);
    }
    return i;  // no block: nothing
  }

  // Stops in the same places as qualifiedRule does for a nested rule, but reads neither the
  // selectors nor the block.
  std::size_t skipQualifiedRule(std::size_t i, std::size_t end) {
    while (!atEnd(i, end)) {
      if (tokens_[i].type == TokenType::OpenCurly) return std::min(blockEnd(i) + 1, end);
      if (tokens_[i].type == TokenType::Semicolon) return i + 1;
      i = next(i);
    }
    return i;
  }

  // Steps past the keyword, then to the semicolon or past the block, whichever comes first.
  std::size_t skipAtRule(std::size_t i, std::size_t end) {
    ++i;
    while (!atEnd(i, end)) {
      if (tokens_[i].type == TokenType::Semicolon) return i + 1;
      if (tokens_[i].type == TokenType::OpenCurly) return std::min(blockEnd(i) + 1, end);
      i = next(i);
    }
    return i;
  }

  // False when the selectors are invalid and the rule is dropped.
  bool styleRule(std::span<const Token> prelude, std::size_t from, std::size_t to,
                 const Context& context) {
    enter(context);
    // The parent's selectors and the relation go along because a nested rule's selectors depend on
    // the rule or @scope around them.
    auto selectors = parseSelectorList(trimmed(prelude), set_.limits_.selectors,
                                       context.parent.get(), &namespaces_, context.relation);
    if (!selectors) {
      return false;
    }
    // Layer and scope carry on unchanged. The relation goes back to Nested because the nearest
    // parent is now a style rule, even directly inside an @scope.
    Context inner = context;
    inner.parent = std::make_shared<const SelectorList>(std::move(*selectors));
    inner.relation = Relation::Nested;
    inner.inRule = true;
    ++inner.depth;
    blockContents(from, to, inner);
    return true;
  }

  // Returns an index and not a reference: nested rules are appended to the same list while the
  // outer block is still being read. The selectors are shared with the context, so splitting a
  // block into several rules does not copy them.
  std::size_t newRule(const Context& context) {
    if (set_.rules_.size() >= set_.limits_.rules) {
      throw SheetTooCostly("more than " + std::to_string(set_.limits_.rules) + " rules");
    }
    StyleRule rule;
    rule.selectors = context.parent;
    rule.scope = context.scope;
    rule.layer = context.layer;
    set_.rules_.push_back(std::move(rule));
    return set_.rules_.size() - 1;
  }

  // A style rule's block: declarations, and nested rules between them. The declarations
  // before the first nested rule are the rule's own; each later run is a rule of its own with
  // the same selectors, after the nested rules before it.
  void blockContents(std::size_t i, std::size_t end, const Context& context) {
    // Made before anything is read, so that the block's own declarations rank ahead of its nested
    // rules. If none turn up the rule stays empty, counts towards the limit, and is passed over by
    // finish().
    std::size_t run = newRule(context);
    bool runOpen = true;
    std::vector<Declaration> found;
    while (!atEnd(i, end)) {
      const TokenType type = tokens_[i].type;
      if (type == TokenType::Whitespace || type == TokenType::Semicolon) {
        ++i;
        continue;
      }
      if (type == TokenType::AtKeyword) {
        // Closes the run whether or not the at-rule adds anything, so declarations after it cannot
        // join the rule made before it.
        runOpen = false;
        i = atRule(i, end, context, false);
        continue;
      }
      found.clear();
      const std::size_t after = declaration(i, end, found);
      if (after == kNotDeclaration) {
        runOpen = false;
        i = qualifiedRule(i, end, context, true);
        continue;
      }
      i = after;
      // An invalid declaration starts no new run, and so makes no empty rule.
      if (found.empty()) continue;
      if (!runOpen) {
        // In "a { color: red; b { top: 0 } margin: 0 }" this makes a third rule, for margin.
        // Appended to the first, it would come before the nested rule in the cascade.
        run = newRule(context);
        runOpen = true;
      }
      // Counted before they are stored, so the limit throws before the set grows past it.
      set_.countDeclarations(found.size());
      // Looked up again for each declaration, because a new rule may have moved the list.
      auto& declarations = set_.rules_[run].declarations;
      declarations.insert(declarations.end(), found.begin(), found.end());
    }
  }

  // "name: value" up to a ";" (or the block's end): its declarations go to out (none when
  // invalid); the index after it, or kNotDeclaration when it reads as a nested rule.
  std::size_t declaration(std::size_t i, std::size_t end, std::vector<Declaration>& out) {
    const std::size_t start = i;
    // The colon may come after spaces. A first token that is not an identifier, or a missing
    // colon, makes this a nested rule.
    std::size_t k = start + 1;
    while (!atEnd(k, end) && isWhitespace(tokens_[k])) ++k;
    if (tokens_[start].type != TokenType::Ident || atEnd(k, end) ||
        tokens_[k].type != TokenType::Colon) {
      return kNotDeclaration;
    }
    const std::string_view name = tokens_[start].value;
    // A bare "--" is not a custom property; at least one character has to follow. Custom
    // properties may hold braces, so the test for a nested rule below leaves them out.
    const bool custom = name.size() > 2 && name.substr(0, 2) == "--";
    std::size_t stop = k + 1;
    while (!atEnd(stop, end) && tokens_[stop].type != TokenType::Semicolon) {
      // "a:hover { ... }" is a nested rule, not a declaration with a block in it.
      if (!custom && tokens_[stop].type == TokenType::OpenCurly) return kNotDeclaration;
      // Blocks are passed whole, so a semicolon inside parentheses or a custom property's braces
      // does not end the value.
      stop = next(stop);
    }
    const std::size_t after = atEnd(stop, end) ? stop : stop + 1;
    bool important = false;
    const std::span<const Token> value = withoutImportant(range(k + 1, stop), important);
    // out may already hold earlier declarations, and one source declaration can add several or
    // none. Only those from here on are new.
    const std::size_t before = out.size();
    readDeclaration(name, value, textOf(text_, value), important, out);
    for (std::size_t d = before; d < out.size(); ++d) {
      if (out[d].pending || out[d].grammar == Grammar::Custom) set_.usesCustom_ = true;
      // The name may point into this parser's tokens, which are gone when the sheet is read. The
      // set's own copy lasts as long as the set.
      if (!out[d].name.empty()) out[d].name = set_.intern(out[d].name);
    }
    return after;
  }

  // An at-rule at i (top: at a sheet's top level); the index after it.
  std::size_t atRule(std::size_t i, std::size_t end, const Context& context, bool top) {
    const std::string_view name = tokens_[i].value;
    std::size_t k = i + 1;
    std::size_t block = 0;
    bool hasBlock = false;
    // Finds the semicolon or the block that ends the rule, passing brackets in the prelude whole.
    // Inside a style rule a stray closing brace ends it too.
    while (!atEnd(k, end)) {
      const TokenType type = tokens_[k].type;
      if (type == TokenType::Semicolon) break;
      if (type == TokenType::OpenCurly) {
        block = k;
        hasBlock = true;
        break;
      }
      if (context.inRule && type == TokenType::CloseCurly) break;
      k = next(k);
    }
    const std::span<const Token> prelude = range(i + 1, k);
    const std::size_t after =
        hasBlock ? std::min(blockEnd(block) + 1, end) : (atEnd(k, end) ? k : k + 1);
    const bool statement = !hasBlock;
    // Inside a style rule a conditional block may hold bare declarations, which belong to the same
    // selectors; elsewhere it is a list of rules.
    const auto body = [&](const Context& inner) {
      if (context.inRule) {
        blockContents(block + 1, blockEnd(block), inner);
      } else {
        ruleList(block + 1, blockEnd(block), inner, false);
      }
    };
    // Each branch adjusts this copy as it needs. The deeper level applies only if the block is
    // entered.
    Context inner = context;
    ++inner.depth;
    // What a valid rule here makes of the sheet's stage: @import and @namespace count only
    // before the rules of other kinds; a rule that is dropped (unknown, invalid) changes nothing.
    std::optional<Stage> reached;
    if (equalsIgnoringAsciiCase(name, "charset")) {
      // Read as the sheet's encoding, if at all, before the parser; nothing here.
    } else if (equalsIgnoringAsciiCase(name, "import")) {
      // importRule comes last because it loads and parses the sheet: an @import out of place, or
      // with a block, must not reach the loader.
      if (top && stage_ <= Stage::Imports && statement && importRule(prelude)) {
        reached = Stage::Imports;
      }
    } else if (equalsIgnoringAsciiCase(name, "namespace")) {
      if (top && stage_ <= Stage::Namespaces && statement && namespaceRule(prelude)) {
        reached = Stage::Namespaces;
      }
    } else if (equalsIgnoringAsciiCase(name, "layer")) {
      if (layerRule(prelude, statement, context, inner, body)) {
        // An @layer statement ahead of the first @import leaves the door open for imports. After
        // an import, or in the block form, it counts as an ordinary rule, and an @import after it
        // is ignored.
        reached = statement && stage_ <= Stage::Layers ? Stage::Layers : Stage::Rules;
      }
    } else if (!hasBlock) {
      // The other statements: nothing that changes the text.
    } else if (equalsIgnoringAsciiCase(name, "media")) {
      enter(context);
      // Media conditions are settled here, against the default viewport, so rules that do not
      // match never enter the set. The rule counts for the stage either way, as a bad query is a
      // query that fails and not an invalid rule.
      reached = Stage::Rules;
      if (matchesMediaQueryList(prelude)) body(inner);
    } else if (equalsIgnoringAsciiCase(name, "supports")) {
      enter(context);
      // The offset i + 1 is where range() began the prelude. It must be passed untrimmed, or the
      // offset and the tokens would no longer agree.
      SupportsParser supports(prelude, ends_, i + 1, set_.limits_.selectors, namespaces_);
      const auto holds = supports.condition();
      // A condition that parses but is false still ends the time for imports; one that does not
      // parse leaves the stage alone.
      if (holds) reached = Stage::Rules;
      if (holds && *holds) body(inner);
    } else if (equalsIgnoringAsciiCase(name, "scope")) {
      enter(context);
      // Two levels of absence: no optional for an invalid prelude, and a null scope for a valid
      // one without roots, which counts for the stage but has its block left out.
      if (const auto scope = scopeRule(prelude, context)) {
        reached = Stage::Rules;
        if (*scope) {
          // Rules directly inside take the scope's roots as their parent, marked Scoped and not
          // Nested; the scope itself goes along for its end.
          inner.parent = (*scope)->start;
          inner.relation = Relation::Scoped;
          inner.scope = *scope;
          body(inner);
        }
      }
    } else if (knownBlockRule(name)) {
      // @container depends on the layout: its rules are left out, as are @font-face,
      // @keyframes, @page and the like.
      reached = Stage::Rules;
    }
    // Rules inside blocks leave the sheet's stage alone. It is set after the branch has run, so
    // the tests above saw the stage as it was before this rule.
    if (top && reached) stage_ = *reached;
    return after;
  }

  // A name on this list is a valid rule whose block is not read, yet it ends the time for @import.
  // One that is not on it changes nothing.
  static bool knownBlockRule(std::string_view name) {
    constexpr std::array<std::string_view, 14> kKnown{"container",
                                                      "font-face",
                                                      "keyframes",
                                                      "-webkit-keyframes",
                                                      "page",
                                                      "property",
                                                      "counter-style",
                                                      "font-palette-values",
                                                      "font-feature-values",
                                                      "view-transition",
                                                      "starting-style",
                                                      "position-try",
                                                      "function",
                                                      "custom-media"};
    return std::any_of(kKnown.begin(), kKnown.end(),
                       [name](std::string_view k) { return equalsIgnoringAsciiCase(name, k); });
  }

  // @scope [(<scope-start>)]? [to (<scope-end>)]?. Nothing when the prelude is invalid; a null
  // scope when it has no start and the sheet no owner, whose parent would be the root.
  std::optional<std::shared_ptr<const ScopeRule>> scopeRule(std::span<const Token> prelude,
                                                            const Context& context) {
    const std::span<const Token> p = trimmed(prelude);
    // The index of p's first token in the whole sheet, needed because ends_ is indexed by sheet.
    // It relies on p being a view into tokens_.
    const std::size_t base = static_cast<std::size_t>(p.data() - tokens_.data());
    std::size_t k = 0;
    const auto skipSpace = [&] {
      while (k < p.size() && isWhitespace(p[k])) ++k;
    };
    // The tokens inside the parenthesised block at k; k moves past it.
    const auto parenthesised = [&]() -> std::optional<std::span<const Token>> {
      if (k >= p.size() || p[k].type != TokenType::OpenParen) return std::nullopt;
      // With base 3 and the parenthesis at p[0], an end at the sheet's token 6 becomes index 3,
      // and the contents are p[1] and p[2].
      const std::size_t close = std::min(ends_[base + k] - base, p.size());
      const std::span<const Token> inside = p.subspan(k + 1, close - k - 1);
      k = close + 1;
      return inside;
    };
    const auto start = parenthesised();
    skipSpace();
    std::optional<std::span<const Token>> end;
    if (k < p.size() && isIdent(p[k], "to")) {
      ++k;
      skipSpace();
      end = parenthesised();
      // "to" without a parenthesis after it makes the prelude invalid; it is not read as a scope
      // without an end.
      if (!end) return std::nullopt;
      skipSpace();
    }
    // Anything left over makes the prelude invalid, a second parenthesis without "to" included.
    if (k < p.size()) return std::nullopt;
    const SelectorLimits& limits = set_.limits_.selectors;
    auto scope = std::make_shared<ScopeRule>();
    if (start) {
      // The start is read against the rules around the @scope, just as styleRule reads a prelude.
      auto roots = parseSelectorList(trimmed(*start), limits, context.parent.get(), &namespaces_,
                                     context.relation);
      if (!roots) return std::nullopt;
      scope->start = std::make_shared<const SelectorList>(std::move(*roots));
    } else if (owner_ != nullptr && owner_->parent != nullptr &&
               owner_->parent->type == GUMBO_NODE_ELEMENT) {
      // Without a start, the root is the parent of the element that brought the sheet. The check
      // of the node type leaves out a parent that is the document itself.
      scope->start = std::make_shared<const SelectorList>(elementSelector(owner_->parent));
    }
    if (!scope->start) {
      // Even with no root the end is parsed, because an invalid one drops the rule, while a valid
      // one makes it a rule that merely styles nothing.
      if (end && !parseSelectorList(trimmed(*end), limits, nullptr, &namespaces_)) {
        return std::nullopt;
      }
      return std::shared_ptr<const ScopeRule>();
    }
    if (end) {
      // The end is read relative to the scope's own roots, not to the rule around the @scope.
      auto limitsList = parseSelectorList(trimmed(*end), limits, scope->start.get(), &namespaces_,
                                          Relation::Scoped);
      if (!limitsList) return std::nullopt;
      scope->end = std::make_shared<const SelectorList>(std::move(*limitsList));
    }
    return scope;
  }

  // A <string>, a <url> or url(<string>) at p[k]; k moves past it. Nothing when there is none.
  std::optional<std::string_view> urlAt(std::span<const Token> p, std::size_t& k) const {
    // The view returned points into the tokens, so copy it if it must outlast the parser.
    if (k >= p.size()) return std::nullopt;
    if (p[k].type == TokenType::String || p[k].type == TokenType::Url) return p[k++].value;
    if (p[k].type != TokenType::Function || !equalsIgnoringAsciiCase(p[k].value, "url")) {
      return std::nullopt;
    }
    std::size_t j = k + 1;
    while (j < p.size() && isWhitespace(p[j])) ++j;
    if (j >= p.size() || p[j].type != TokenType::String) return std::nullopt;
    const std::string_view text = p[j++].value;
    while (j < p.size() && isWhitespace(p[j])) ++j;
    // Nothing may follow the string inside url(); extra arguments make the address unreadable, and
    // k stays where it was.
    if (j < p.size() && p[j].type != TokenType::CloseParen) return std::nullopt;
    // For a url( that is never closed this can be one past the end, so callers have to test k with
    // "<" and not with "==".
    k = j + 1;
    return text;
  }

  // @namespace <prefix>? [<string> | <url>]: the sheet's default namespace or a prefix's.
  // False when the prelude is invalid.
  bool namespaceRule(std::span<const Token> prelude) {
    const std::span<const Token> p = trimmed(prelude);
    std::size_t k = 0;
    std::optional<std::string_view> prefix;
    if (k < p.size() && p[k].type == TokenType::Ident) {
      prefix = p[k++].value;
      while (k < p.size() && isWhitespace(p[k])) ++k;
    }
    const auto uri = urlAt(p, k);
    // The address is required and must be the last thing in the prelude.
    if (!uri || k < p.size()) return false;
    if (prefix) {
      // A later @namespace for the same prefix replaces the earlier one. The table belongs to this
      // parser, so an imported sheet neither sees nor changes it.
      namespaces_.prefixes[std::string(*prefix)] = std::string(*uri);
    } else {
      namespaces_.defaultUri = std::string(*uri);
    }
    return true;
  }

  // False when the prelude is invalid and the rule is dropped.
  template <typename Body>
  bool layerRule(std::span<const Token> prelude, bool statement, const Context& context,
                 Context& inner, const Body& body) {
    // Names: ident ("." ident)*, comma-separated in the statement form.
    std::vector<std::vector<std::string_view>> names(1);
    // Names and separators must alternate. "a.b, c" gives the two paths a, b and c; a leading,
    // doubled or trailing separator meets the flag in the wrong state and makes the rule invalid.
    bool expectName = true;
    for (const Token& token : trimmed(prelude)) {
      if (isWhitespace(token)) {
        continue;
      }
      if (token.type == TokenType::Ident && expectName) {
        names.back().push_back(token.value);
        expectName = false;
      } else if (isDelim(token, '.') && !expectName) {
        expectName = true;
      } else if (token.type == TokenType::Comma && !expectName && statement) {
        names.emplace_back();
        expectName = true;
      } else {
        return false;
      }
    }
    // Still waiting for a name at the end is an error, except when the prelude was empty: that is
    // the anonymous block form.
    if (expectName && !(names.size() == 1 && names[0].empty())) return false;
    if (statement) {
      if (names.size() == 1 && names[0].empty()) return false;
      // Naming a layer creates it, and the order of creation decides the ranks in finish(), so
      // this statement has an effect without holding any rule. The whole prelude has been checked
      // by now, and an invalid one creates nothing.
      for (const auto& path : names) {
        std::uint32_t layer = context.layer;
        for (const std::string_view part : path) layer = set_.childLayer(layer, part);
      }
      return true;
    }
    if (names.size() != 1) return false;
    enter(context);
    if (names[0].empty()) {
      // Each anonymous block gets a new layer, which no later rule can reopen.
      inner.layer = set_.anonymousLayer(context.layer);
    } else {
      // inner.layer starts as the enclosing layer, so the path "a.b" goes down one child at a time
      // from there.
      for (const std::string_view part : names[0]) inner.layer = set_.childLayer(inner.layer, part);
    }
    body(inner);
    return true;
  }

  // @import <url> [layer | layer(name)]? [supports(...)]? <media-query-list>?; false when
  // the prelude is invalid.
  bool importRule(std::span<const Token> prelude) {
    // False means an invalid rule. A valid one that loads nothing, because a condition fails, the
    // depth is used up or the loader has no sheet, returns true and still moves the stage to
    // imports.
    const std::span<const Token> p = trimmed(prelude);
    std::size_t k = 0;
    const auto url = urlAt(p, k);
    if (!url) return false;
    const std::string href(*url);
    const auto skipSpace = [&] {
      while (k < p.size() && isWhitespace(p[k])) ++k;
    };
    skipSpace();
    std::uint32_t layer = 0;
    bool layered = false;
    std::vector<std::string_view> layerPath;
    if (k < p.size() && isIdent(p[k], "layer")) {
      layered = true;
      ++k;
    } else if (k < p.size() && p[k].type == TokenType::Function &&
               equalsIgnoringAsciiCase(p[k].value, "layer")) {
      layered = true;
      // Both terms are indexes in the whole sheet; their difference is the closing parenthesis
      // counted in p.
      const std::size_t close =
          std::min(p.size(), ends_[static_cast<std::size_t>(&p[k] - tokens_.data())] -
                                 static_cast<std::size_t>(p.data() - tokens_.data()));
      bool expectName = true;
      for (std::size_t j = k + 1; j < close; ++j) {
        if (isWhitespace(p[j])) continue;
        if (expectName && p[j].type == TokenType::Ident) {
          layerPath.push_back(p[j].value);
          expectName = false;
        } else if (!expectName && isDelim(p[j], '.')) {
          expectName = true;
        } else {
          return false;
        }
      }
      // Refuses "layer()" and a trailing dot. An anonymous layer is written as the bare word.
      if (expectName) return false;
      k = close + 1;
    }
    skipSpace();
    if (k < p.size() && p[k].type == TokenType::Function &&
        equalsIgnoringAsciiCase(p[k].value, "supports")) {
      const std::size_t at = static_cast<std::size_t>(&p[k] - tokens_.data());
      const std::size_t close = std::min(ends_[at], tokens_.size());
      const std::span<const Token> inside = range(at + 1, close);
      const std::span<const Token> body = trimmed(inside);
      bool holds = false;
      std::size_t colon = 1;
      while (colon < body.size() && isWhitespace(body[colon])) ++colon;
      // supports() here may hold a bare declaration, as in supports(display: grid), where the
      // @supports rule would need a further pair of parentheses. Anything else is read as a full
      // condition.
      if (!body.empty() && body[0].type == TokenType::Ident && colon < body.size() &&
          body[colon].type == TokenType::Colon) {
        bool important = false;
        holds = supportsDeclaration(body[0].value,
                                    withoutImportant(body.subspan(colon + 1), important));
      } else {
        SupportsParser supports(inside, ends_, at + 1, set_.limits_.selectors, namespaces_);
        const auto c = supports.condition();
        holds = c && *c;
      }
      // Tested before the loader is asked, so a sheet whose condition fails is not fetched.
      if (!holds) return true;
      // Goes from the function to the token after its closing parenthesis: with at 10 and close
      // 14, k moves on by 5.
      k += close - at + 1;
    }
    // Whatever is left is the media query list. An empty rest matches.
    if (!matchesMediaQueryList(k < p.size() ? p.subspan(k) : std::span<const Token>())) return true;
    // The document's own sheets have depth 0, so with a limit of 8 the sheet at depth 8 is the
    // last whose imports are not followed.
    if (href.empty() || set_.loader_ == nullptr || !*set_.loader_ ||
        importDepth_ + 1 > set_.limits_.importDepth) {
      return true;
    }
    // The layer is made before the sheet is loaded, so it takes its place in the order even if the
    // loader returns nothing.
    if (layered) {
      if (layerPath.empty()) {
        layer = set_.anonymousLayer(0);
      } else {
        for (const std::string_view part : layerPath) layer = set_.childLayer(layer, part);
      }
    }
    std::optional<LoadedSheet> loaded = (*set_.loader_)(href, baseUrl_);
    if (!loaded) return true;
    // The chain holds the sheets being read at this moment, the current one included, so this
    // stops cycles but allows one sheet to be imported twice side by side. The comparison uses the
    // address that the loader reports, which is known only after loading.
    if (std::find(importChain_.begin(), importChain_.end(), loaded->url) != importChain_.end()) {
      return true;  // a sheet importing itself
    }
    // The imported sheet is parsed to its end right here, so its rules enter the set ahead of the
    // importing sheet's own and lose to them when all else is equal.
    set_.addSheetText(std::move(loaded->text), loaded->url, importDepth_ + 1, layer, importChain_,
                      owner_);
    return true;
  }

  RuleSet& set_;
  std::string_view text_;
  // Owns the strings that names, prefixes and addresses view during parsing.
  std::vector<Token> tokens_;
  // Indexed like tokens_. Code that holds a part of the tokens must add that part's offset before
  // looking in here.
  std::vector<std::size_t> ends_;
  std::string baseUrl_;
  std::size_t importDepth_;
  // The addresses from the document's own sheet down to this one; addSheetText adds and removes
  // them.
  std::vector<std::string>& importChain_;
  const GumboNode* owner_;
  // How far the sheet's top level is: @import and @namespace count only before other rules.
  enum class Stage : std::uint8_t { Layers, Imports, Namespaces, Rules };
  // Compared by the order of the enumerators: an @import is accepted up to Imports, an @namespace
  // up to Namespaces.
  Stage stage_ = Stage::Layers;
  Namespaces namespaces_;
};

RuleSet::RuleSet(const StyleLimits& limits, const SheetLoader* loader, bool quirks)
    : limits_(limits), loader_(loader), quirks_(quirks) {
  // Layer 0 is the unnamed root, which stands for unlayered rules. It must exist before any sheet
  // is read, since contexts begin in it.
  layers_.push_back({});
}

// For a sheet that the document itself names: no import depth, the root layer and a fresh chain.
void RuleSet::addSheet(std::string text, std::string_view baseUrl, const GumboNode* owner) {
  std::vector<std::string> chain;
  addSheetText(std::move(text), baseUrl, 0, 0, chain, owner);
}

void RuleSet::addSheetText(std::string text, std::string_view baseUrl, std::size_t importDepth,
                           std::uint32_t layer, std::vector<std::string>& chain,
                           const GumboNode* owner) {
  // The sum runs over all sheets, imported ones included, and is checked before parsing, so an
  // oversized text is not even tokenized.
  sheetBytes_ += text.size();
  if (sheetBytes_ > limits_.sheetBytes) {
    throw SheetTooCostly("the sheets are over " + std::to_string(limits_.sheetBytes) + " bytes");
  }
  // The string gets an allocation of its own because the parser views it while imports add further
  // texts to the list; the list may move, the string may not.
  texts_.push_back(std::make_unique<const std::string>(std::move(text)));
  // On the chain for as long as the sheet is parsed, so that imports at any depth below can
  // recognise it.
  chain.emplace_back(baseUrl);
  SheetParser parser(*this, *texts_.back(), baseUrl, importDepth, chain, owner);
  parser.sheet(layer);
  chain.pop_back();
}

// One count for the whole set, shared by the rules of all sheets and the style attributes.
void RuleSet::countDeclarations(std::size_t count) {
  declarations_ += count;
  if (declarations_ > limits_.declarations) {
    throw SheetTooCostly("more than " + std::to_string(limits_.declarations) + " declarations");
  }
}

std::uint32_t RuleSet::childLayer(std::uint32_t parent, std::string_view name) {
  // A name used again under the same parent gives the layer made the first time, so reopening
  // "@layer a" adds to it without changing its rank. Anonymous layers have an empty name and are
  // left out of the search.
  for (const std::uint32_t child : layers_[parent].children) {
    if (!layers_[child].name.empty() && layers_[child].name == name) return child;
  }
  const auto id = static_cast<std::uint32_t>(layers_.size());
  layers_.push_back({std::string(name), {}});
  // The parent is looked up again by index after the append, which may have moved the layers.
  layers_[parent].children.push_back(id);
  return id;
}

// Makes a new layer on each call, in its place among the parent's children.
std::uint32_t RuleSet::anonymousLayer(std::uint32_t parent) {
  const auto id = static_cast<std::uint32_t>(layers_.size());
  layers_.push_back({});
  layers_[parent].children.push_back(id);
  return id;
}

// To be called once, after the last sheet: the ranks cover the layers known by now, and a second
// call would add each selector to the indexes again.
void RuleSet::finish() {
  // A layer's sublayers come before its own rules; the root's own rules (unlayered) last.
  ranks_.assign(layers_.size(), 0);
  std::uint32_t rank = 0;
  // A walk in post-order with its own stack of layer and next child, so deep layer paths do not
  // recurse. With children a (holding b) and c, the ranks are b 0, a 1, c 2 and the root 3.
  std::vector<std::pair<std::uint32_t, std::size_t>> stack{{0, 0}};
  while (!stack.empty()) {
    auto& [layer, next] = stack.back();
    if (next < layers_[layer].children.size()) {
      // The child is read and the counter moved before the push, which may invalidate both
      // references into the stack.
      const std::uint32_t child = layers_[layer].children[next++];
      stack.emplace_back(child, 0);
    } else {
      ranks_[layer] = rank++;
      stack.pop_back();
    }
  }
  // In quirks mode ids and classes match without regard to ASCII case, so their keys are lowered;
  // a lookup has to lower the element's names in the same way. Tags are lowered in both modes.
  const auto key = [this](const std::string& k) { return quirks_ ? asciiLowered(k) : k; };
  for (std::size_t r = 0; r < rules_.size(); ++r) {
    const StyleRule& rule = rules_[r];
    // Leaves out the empty rules that blockContents makes for blocks holding nothing but nested
    // rules.
    if (rule.declarations.empty() || !rule.selectors) continue;
    // Each selector of a list is filed by itself under its own key: "h1, .note" goes once under
    // the tag and once under the class, both pointing to the same rule.
    for (std::size_t s = 0; s < rule.selectors->size(); ++s) {
      const ComplexSelector& selector = (*rule.selectors)[s];
      Target target = Target::Element;
      if (selector.hasPseudoElement()) {
        // The other pseudo-elements style no box among the element's own.
        const std::string& name = selector.pseudoElementName();
        if (name != "before" && name != "after") continue;
        target = name == "before" ? Target::Before : Target::After;
      }
      // Elements, ::before and ::after have separate indexes, so a rule for one is not among the
      // candidates for another.
      Index& index = indexes_[static_cast<std::size_t>(target)];
      // Rules are visited in order and appended, so each list stays in source order.
      const RuleRef ref{static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(s)};
      switch (selector.keyKind()) {
        case ComplexSelector::KeyKind::Id:
          index.ids[key(selector.key())].push_back(ref);
          break;
        case ComplexSelector::KeyKind::Class:
          index.classes[key(selector.key())].push_back(ref);
          break;
        case ComplexSelector::KeyKind::Tag:
          index.tags[asciiLowered(selector.key())].push_back(ref);
          break;
        case ComplexSelector::KeyKind::None:
          // Without an id, class or tag to file it under, the selector cannot be ruled out by a
          // lookup.
          index.universal.push_back(ref);
          break;
      }
    }
  }
}

// Appends the attribute's declarations to out. They are read by the sheet parser, with no base
// address and no owner, because rules in the attribute are passed over. They count towards the
// same limit as those of the sheets.
void readStyleAttribute(std::string_view text, RuleSet& set, std::vector<Declaration>& out) {
  // out may hold declarations from before the call, and those are not to be counted twice.
  const std::size_t before = out.size();
  std::vector<std::string> chain;
  SheetParser parser(set, text, {}, 0, chain);
  parser.declarationsOnly(out);
  set.countDeclarations(out.size() - before);
}

// Equal names share one stored string. The view points into names_, so that container has to keep
// its strings in place as it grows.
std::string_view RuleSet::intern(std::string_view name) { return *names_.emplace(name).first; }

}  // namespace varnel::css
