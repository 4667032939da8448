// SPDX-License-Identifier: GPL-3.0-or-later
#include "page/css/selectors.h"

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "infra/text.h"
#include "page/css/flat_map.h"
#include "page/gumbo_tree.h"

namespace varnel::css {

namespace {

using gumbo_tree::childAt;
using gumbo_tree::childNodes;
using gumbo_tree::isElement;

// Turns the tokens of a selector into a row of compounds and tests that row against the elements
// of a Gumbo parse tree. Parser builds one ComplexSelector::Impl per comma-separated part and
// works out its specificity and lookup key at once. SelectorMatcher numbers the elements in tree
// order, so a subtree is a run of numbers, and Matching starts at the rightmost compound and goes
// left through parents and previous siblings. Answers are kept in the matcher's State under
// serials given out while parsing, so the tree must not change while a matcher is in use.
enum class Combinator : std::uint8_t { Descendant, Child, NextSibling, SubsequentSibling };

// The comparison an attribute selector makes: a bare [a] is Exists, and the others stand in order
// for =, ~=, |=, ^=, $= and *=.
enum class AttrOp : std::uint8_t { Exists, Equals, Includes, DashMatch, Prefix, Suffix, Substring };
// Default leaves the choice to the element and attribute: on HTML elements the names in
// kCaseInsensitiveAttributes compare without regard to case, all others exactly. Insensitive comes
// from a trailing i, as in [data-x=a i].
enum class AttrCase : std::uint8_t { Default, Insensitive };
// The namespace a type, universal or attribute selector asks for: any ("*|", or no prefix
// without a default namespace), none ("|", or an attribute's without a prefix), one the tree
// can hold, or another that nothing in it has.
enum class Ns : std::uint8_t { Any, None, Html, Svg, MathMl, XLink, Xml, Xmlns, Other };

// Compares the URI exactly. An unknown URI gives Other, which inNamespace and attributeInNamespace
// both refuse, so a type or attribute selector with such a prefix still parses but matches nothing
// by itself.
Ns namespaceNamed(std::string_view uri) {
  constexpr std::array<std::pair<std::string_view, Ns>, 6> kKnown{{
      {"http://www.w3.org/1999/xhtml", Ns::Html},
      {"http://www.w3.org/2000/svg", Ns::Svg},
      {"http://www.w3.org/1998/Math/MathML", Ns::MathMl},
      {"http://www.w3.org/1999/xlink", Ns::XLink},
      {"http://www.w3.org/XML/1998/namespace", Ns::Xml},
      {"http://www.w3.org/2000/xmlns/", Ns::Xmlns},
  }};
  for (const auto& [name, ns] : kKnown) {
    if (uri == name) {
      return ns;
    }
  }
  return uri.empty() ? Ns::None : Ns::Other;
}

// Several written names can share one value, as :link and :any-link do. Values with arguments keep
// them in other fields of Simple: the Nth ones in a and b, Lang and Dir in name, and Not, Is,
// Where and Has in list.
enum class Pseudo : std::uint8_t {
  Root,
  Scope,
  Empty,
  FirstChild,
  LastChild,
  OnlyChild,
  NthChild,
  NthLastChild,
  FirstOfType,
  LastOfType,
  OnlyOfType,
  NthOfType,
  NthLastOfType,
  Not,
  Is,  // also "&" in a nested rule
  Where,
  Has,
  Lang,
  Dir,
  AnyLink,
  Checked,
  Disabled,
  Enabled,
  Defined,
  Required,
  Optional,
  ReadOnly,
  ReadWrite,
  PlaceholderShown,
  Default,
  Valid,
  Invalid,
  Open,
  Element,  // one element of the document, named by its node
  Never,    // a state only a user (or a script) brings about
};

// One simple selector as a flat record; which fields mean something depends on kind and pseudo.
// The defaults make a universal selector for any namespace, and Parser::compound builds on that
// when it adds the implied universal of a default namespace.
struct Simple {
  enum class Kind : std::uint8_t {
    Tag,
    Universal,
    Id,
    Class,
    Attribute,
    PseudoClass,
    PseudoElement
  };
  Kind kind = Kind::Universal;
  Ns ns = Ns::Any;
  AttrOp op = AttrOp::Exists;
  AttrCase attrCase = AttrCase::Default;
  Pseudo pseudo = Pseudo::Never;
  bool zeroSpecificity = false;  // "&" outside a nested rule
  bool scopeRoot = false;        // :scope inside @scope: a pseudo-class's specificity
  // The A and B of An+B: :nth-child(2n+1) stores 2 and 1. The parser clamps both to 32-bit size,
  // so the subtraction in nthMatches cannot overflow.
  std::int64_t a = 0;
  std::int64_t b = 0;
  // Tag and attribute names in lower case; id; class; :lang's and :dir's value; a
  // pseudo-element's name.
  std::string name;
  std::string value;                         // attribute value
  // Shared and const, so copying a Simple, as nesting() does with the parent rule's selectors,
  // shares the inner list instead of copying the tree below it.
  std::shared_ptr<const SelectorList> list;  // :not :is :where :has, :nth-child(of S), &
  // Not owned, and compared but not read through. The selector has a meaning just for the tree
  // this node belongs to.
  const GumboNode* node = nullptr;           // Pseudo::Element's
  // Copies keep the serial and so share the answers kept under it, which is right because they
  // share the list as well.
  std::uint32_t serial = 0;                  // names the selector list in the matcher's memo
  bool deep = false;  // the list holds lists of its own: its answers are worth keeping
};

// Simple selectors with no combinator between them, as in a.b:checked; all of them must match the
// same element. The parser refuses an empty compound, so back() on simples has something to
// return.
struct Compound {
  std::vector<Simple> simples;
  // How this compound relates to the one on its left; for the first compound of a relative
  // selector, to the :has() anchor.
  Combinator combinator = Combinator::Descendant;
  // Names the compound in the matcher's memos. A copied selector keeps it, and as everything left
  // of the compound is copied too, the kept answers hold for the copy.
  std::uint32_t serial = 0;
};

// One process-wide counter serves compounds and selector lists alike. The matcher doubles a serial
// and adds 0 or 1 to build its memo keys, so a compound and a list with the same number would read
// each other's answers. It is atomic so that parsers on different threads still get distinct
// numbers.
std::uint32_t nextSerial() {
  static std::atomic<std::uint32_t> serial{0};
  // The first serial given out is 1, which leaves 0 for a Simple without a list.
  return ++serial;
}

}  // namespace

// Compounds stand in written order, left to right, and matching starts from the last one. In a
// nested rule the first may be an inserted one that stands for the parent rule.
struct ComplexSelector::Impl {
  std::vector<Compound> compounds;
  bool relative = false;  // a :has() argument
  // Summed over all compounds, an inserted parent included.
  Specificity specificity;
  // With key, an id, class or tag that an element must itself have to match the last compound;
  // None when that compound names none of the three directly.
  KeyKind keyKind = KeyKind::None;
  std::string key;
  bool pseudoElement = false;
  std::string pseudoName;
};

// A new selector has an Impl at once, so the getters below read it without a check; a moved-from
// selector has none and may only be assigned to or destroyed.
ComplexSelector::ComplexSelector() : impl(std::make_unique<Impl>()) {}
// Defaulted at this point, where Impl is a complete type, because destroying the object behind an
// owning pointer needs the full definition.
ComplexSelector::~ComplexSelector() = default;
ComplexSelector::ComplexSelector(ComplexSelector&&) noexcept = default;
ComplexSelector& ComplexSelector::operator=(ComplexSelector&&) noexcept = default;

// These getters hand out what the parser worked out, so a call costs nothing; the references they
// return live as long as the selector.
Specificity ComplexSelector::specificity() const noexcept { return impl->specificity; }
ComplexSelector::KeyKind ComplexSelector::keyKind() const noexcept { return impl->keyKind; }
const std::string& ComplexSelector::key() const noexcept { return impl->key; }
bool ComplexSelector::hasPseudoElement() const noexcept { return impl->pseudoElement; }
const std::string& ComplexSelector::pseudoElementName() const noexcept { return impl->pseudoName; }

namespace {

// ---------------------------------------------------------------------------------------
// Parsing

Specificity operator+(Specificity x, Specificity y) {
  // Adds column by column without a carry: eleven classes give 11 in the middle column and do not
  // turn into an id.
  return {x.ids + y.ids, x.classes + y.classes, x.types + y.types};
}

// The heaviest selector of the list decides, whether or not it is the one that matches: for
// :is(#a, .b) that is {1, 0, 0} even on an element that only has class b. An empty list, which
// :is() may end up with, gives a default Specificity.
Specificity maxSpecificity(const SelectorList& list) {
  Specificity best;
  for (const ComplexSelector& s : list) {
    best = std::max(best, s.specificity());
  }
  return best;
}

// Looks just one level down, which is enough: a list deeper than that is itself held by a simple
// on this level. It is false for the inside of :is(.a, .b) and true for that of :is(:not(.a)).
bool holdsLists(const SelectorList& list) {
  for (const ComplexSelector& selector : list) {
    for (const Compound& c : selector.impl->compounds) {
      for (const Simple& s : c.simples) {
        if (s.list) {
          return true;
        }
      }
    }
  }
  return false;
}

Specificity specificityOf(const Simple& s) {
  switch (s.kind) {
    case Simple::Kind::Id:
      return {1, 0, 0};
    case Simple::Kind::Class:
    case Simple::Kind::Attribute:
      return {0, 1, 0};
    case Simple::Kind::Tag:
    case Simple::Kind::PseudoElement:
      return {0, 0, 1};
    case Simple::Kind::Universal:
      return {};
    case Simple::Kind::PseudoClass:
      break;
  }
  // Comes before the list cases because such a Simple is Pseudo::Is with the scope's roots as its
  // list, and would otherwise take on their specificity.
  if (s.scopeRoot) {
    return {0, 1, 0};
  }
  // These two add nothing whatever they hold, so :where(#a) weighs as much as "*".
  if (s.zeroSpecificity || s.pseudo == Pseudo::Where) {
    return {};
  }
  // The parser fails the whole selector when the arguments of these fail, so the list pointer is
  // set whenever this point is reached.
  if (s.pseudo == Pseudo::Is || s.pseudo == Pseudo::Not || s.pseudo == Pseudo::Has) {
    return maxSpecificity(*s.list);
  }
  // The pseudo-class's own weight comes on top of the heaviest S: :nth-child(2n of #a) gives {1,
  // 1, 0}.
  if (s.list) {  // :nth-child(An+B of S)
    return Specificity{0, 1, 0} + maxSpecificity(*s.list);
  }
  return {0, 1, 0};
}

// False for empty text, so parseDigits, whose callers ask this first, gets at least one character
// and nothing but digits.
bool digitsOnly(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::int64_t parseDigits(std::string_view text) {
  std::int64_t v = 0;
  for (const char c : text) {
    // Capping at every step, not at the end, keeps v * 10 far inside 64 bits however long the text
    // is: 99999999999 ends as 2147483647.
    v = std::min<std::int64_t>(v * 10 + (c - '0'), 2147483647);
  }
  return v;
}

bool nameIs(std::string_view written, std::string_view lower) {
  return equalsIgnoringAsciiCase(written, lower);
}

struct NamedPseudo {
  std::string_view name;
  Pseudo pseudo;
};

// Parser::pseudoClass searches this in order, ignoring case, for names written without
// parentheses. A name missing here makes the selector invalid and with it the whole rule's list,
// while a name mapped to Never parses and merely matches nothing, so removing a row does more than
// switching the state off.
constexpr std::array kPseudoClasses{
    NamedPseudo{"root", Pseudo::Root},
    NamedPseudo{"scope", Pseudo::Scope},
    NamedPseudo{"empty", Pseudo::Empty},
    NamedPseudo{"first-child", Pseudo::FirstChild},
    NamedPseudo{"last-child", Pseudo::LastChild},
    NamedPseudo{"only-child", Pseudo::OnlyChild},
    NamedPseudo{"first-of-type", Pseudo::FirstOfType},
    NamedPseudo{"last-of-type", Pseudo::LastOfType},
    NamedPseudo{"only-of-type", Pseudo::OnlyOfType},
    NamedPseudo{"link", Pseudo::AnyLink},  // nothing is visited in a fresh browser
    NamedPseudo{"any-link", Pseudo::AnyLink},
    NamedPseudo{"-webkit-any-link", Pseudo::AnyLink},
    NamedPseudo{"checked", Pseudo::Checked},
    NamedPseudo{"disabled", Pseudo::Disabled},
    NamedPseudo{"enabled", Pseudo::Enabled},
    NamedPseudo{"defined", Pseudo::Defined},
    NamedPseudo{"required", Pseudo::Required},
    NamedPseudo{"optional", Pseudo::Optional},
    NamedPseudo{"read-only", Pseudo::ReadOnly},
    NamedPseudo{"read-write", Pseudo::ReadWrite},
    NamedPseudo{"placeholder-shown", Pseudo::PlaceholderShown},
    NamedPseudo{"hover", Pseudo::Never},
    NamedPseudo{"active", Pseudo::Never},
    NamedPseudo{"focus", Pseudo::Never},
    NamedPseudo{"focus-visible", Pseudo::Never},
    NamedPseudo{"focus-within", Pseudo::Never},
    NamedPseudo{"visited", Pseudo::Never},
    NamedPseudo{"target", Pseudo::Never},
    NamedPseudo{"autofill", Pseudo::Never},
    NamedPseudo{"-webkit-autofill", Pseudo::Never},
    NamedPseudo{"fullscreen", Pseudo::Never},
    NamedPseudo{"-webkit-full-screen", Pseudo::Never},
    NamedPseudo{"modal", Pseudo::Never},
    NamedPseudo{"picture-in-picture", Pseudo::Never},
    NamedPseudo{"popover-open", Pseudo::Never},
    NamedPseudo{"user-invalid", Pseudo::Never},
    NamedPseudo{"user-valid", Pseudo::Never},
    NamedPseudo{"current", Pseudo::Never},
    NamedPseudo{"target-current", Pseudo::Never},
    NamedPseudo{"-webkit-drag", Pseudo::Never},
    NamedPseudo{"xr-overlay", Pseudo::Never},
    NamedPseudo{"-webkit-full-page-media", Pseudo::Never},
    NamedPseudo{"host", Pseudo::Never},  // no shadow trees in a parsed page
    // The scrollbar's own states.
    NamedPseudo{"window-inactive", Pseudo::Never},
    NamedPseudo{"horizontal", Pseudo::Never},
    NamedPseudo{"vertical", Pseudo::Never},
    NamedPseudo{"decrement", Pseudo::Never},
    NamedPseudo{"increment", Pseudo::Never},
    NamedPseudo{"start", Pseudo::Never},
    NamedPseudo{"end", Pseudo::Never},
    NamedPseudo{"double-button", Pseudo::Never},
    NamedPseudo{"single-button", Pseudo::Never},
    NamedPseudo{"no-button", Pseudo::Never},
    NamedPseudo{"corner-present", Pseudo::Never},
    NamedPseudo{"default", Pseudo::Default},
    NamedPseudo{"valid", Pseudo::Valid},
    NamedPseudo{"open", Pseudo::Open},
    // Known to browsers but left unevaluated: a static page seldom gets into these states
    // (no value out of range, no checkbox made indeterminate by a script).
    NamedPseudo{"invalid", Pseudo::Invalid},
    NamedPseudo{"indeterminate", Pseudo::Never},
    NamedPseudo{"in-range", Pseudo::Never},
    NamedPseudo{"out-of-range", Pseudo::Never},
};

// Pseudo-elements that browsers know; all style no element's own text.
constexpr std::array<std::string_view, 21> kPseudoElements{"before",
                                                           "after",
                                                           "first-line",
                                                           "first-letter",
                                                           "marker",
                                                           "placeholder",
                                                           "selection",
                                                           "backdrop",
                                                           "file-selector-button",
                                                           "grammar-error",
                                                           "spelling-error",
                                                           "target-text",
                                                           "view-transition",
                                                           "search-text",
                                                           "details-content",
                                                           "scroll-marker",
                                                           "scroll-marker-group",
                                                           "column",
                                                           "checkmark",
                                                           "picker-icon",
                                                           "cue"};
// Names accepted with parentheses. "cue" is in both tables because it may be written either way.
constexpr std::array<std::string_view, 11> kFunctionalPseudoElements{"part",
                                                                     "picker",
                                                                     "scroll-button",
                                                                     "slotted",
                                                                     "highlight",
                                                                     "cue",
                                                                     "cue-region",
                                                                     "view-transition-group",
                                                                     "view-transition-image-pair",
                                                                     "view-transition-old",
                                                                     "view-transition-new"};

using Tokens = std::span<const Token>;

bool isWs(const Token& t) { return t.type == TokenType::Whitespace; }
bool isDelim(const Token& t, char c) {
  return t.type == TokenType::Delim && t.value.size() == 1 && t.value[0] == c;
}

// Narrows the view without copying tokens. End-of-file tokens have to go too, since compound()
// would take one for an unknown token and refuse the selector.
Tokens trim(Tokens t) {
  while (!t.empty() && (isWs(t.front()) || t.front().type == TokenType::EndOfFile)) {
    t = t.subspan(1);
  }
  while (!t.empty() && (isWs(t.back()) || t.back().type == TokenType::EndOfFile)) {
    t = t.first(t.size() - 1);
  }
  return t;
}

// The index of the token that closes the block opened at `open`, or t.size().
std::size_t closing(Tokens t, std::size_t open) {
  // One depth counts all kinds of bracket together. The token at open must itself be an opening
  // one, so that the depth is at least 1 before a closing token lowers it. For the tokens not(, a,
  // [, b, ], ) and open 0 the answer is 5.
  std::size_t depth = 0;
  for (std::size_t i = open; i < t.size(); ++i) {
    switch (t[i].type) {
      case TokenType::Function:
      case TokenType::OpenParen:
      case TokenType::OpenSquare:
      case TokenType::OpenCurly:
        ++depth;
        break;
      case TokenType::CloseParen:
      case TokenType::CloseSquare:
      case TokenType::CloseCurly:
        if (--depth == 0) {
          return i;
        }
        break;
      default:
        break;
    }
  }
  return t.size();
}

// Splits only at commas outside all brackets: ":is(a, b), c" gives two parts. Empty parts are
// kept, so that "a,,b" yields an empty middle one for complex() to refuse, and empty input yields
// one empty part.
std::vector<Tokens> splitOnCommas(Tokens t) {
  std::vector<Tokens> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const TokenType type = t[i].type;
    if (type == TokenType::Function || type == TokenType::OpenParen ||
        type == TokenType::OpenSquare || type == TokenType::OpenCurly) {
      // Lands on the closing token, and the loop's ++i steps past it. A block left open takes the
      // rest of the tokens into the current part.
      i = closing(t, i);
      if (i == t.size()) {
        break;
      }
    } else if (type == TokenType::Comma) {
      parts.push_back(t.subspan(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(t.subspan(start));
  return parts;
}

// Plain fails as a whole when one selector is invalid, Forgiving drops the invalid ones and may
// end up empty, and Relative is as strict as Plain but allows a leading combinator, as in :has(>
// a).
enum class ListKind : std::uint8_t { Plain, Forgiving, Relative };

// A recursive-descent parser for one rule's selector: list() calls complex(), that calls
// compound(), and a functional pseudo-class leads back to list() one level down. A method that
// fails may leave its output half filled and its position anywhere, so callers give up on the
// selector at once.
class Parser {
 public:
  Parser(const SelectorLimits& limits, const SelectorList* parent, const Namespaces* namespaces,
         Relation relation)
      : limits_(limits), parent_(parent), namespaces_(namespaces), relation_(relation) {
    // Without a default namespace defaultNs_ stays Any and an unprefixed type selector matches in
    // every namespace.
    if (namespaces_ != nullptr && namespaces_->defaultUri) {
      defaultNs_ = namespaceNamed(*namespaces_->defaultUri);
    }
  }

  std::optional<SelectorList> list(Tokens tokens, ListKind kind) {
    tokens = trim(tokens);
    SelectorList out;
    // Other kinds of empty list go on: splitOnCommas gives them one empty part, which complex()
    // refuses.
    if (tokens.empty() && kind == ListKind::Forgiving) {
      return out;
    }
    const std::vector<Tokens> parts = splitOnCommas(tokens);
    // Counted before anything is parsed, so an overlong list costs no more than the split.
    if (parts.size() > limits_.selectorsPerList) {
      overLimit_ = true;
      return std::nullopt;
    }
    for (const Tokens part : parts) {
      std::optional<ComplexSelector> selector = complex(part, kind == ListKind::Relative);
      // Must be asked before the forgiving case below, or a selector over a limit inside :is()
      // would be quietly dropped instead of failing the whole parse.
      if (overLimit_) {
        return std::nullopt;
      }
      if (selector) {
        out.push_back(std::move(*selector));
      } else if (kind != ListKind::Forgiving) {
        // For "a, .5" nothing at all comes back, not the valid "a" on its own.
        return std::nullopt;
      }
    }
    return out;
  }

 private:
  // True outside the arguments of any functional pseudo-class: depth_ is raised only while
  // selectorArgs or nth() parses an inner list.
  bool topLevel() const { return depth_ == 0; }

  // Reads compounds and combinators in turn until the tokens run out, then settles what depends on
  // the whole: where each combinator is stored, the link to the parent rule, the specificity and
  // the key.
  std::optional<ComplexSelector> complex(Tokens tokens, bool relative) {
    tokens = trim(tokens);
    if (tokens.empty()) {
      return std::nullopt;
    }
    // Only the rule's own selectors get the parent put in front; inside :is() and the like it has
    // to be written as "&".
    const bool nestedRule = topLevel() && parent_ != nullptr;
    // Reset for each top-level selector but not for inner ones, so that an "&" deep inside, as in
    // ".a:is(& .b)", still counts for the selector around it.
    if (topLevel()) {
      usedNesting_ = false;
    }
    ComplexSelector selector;
    ComplexSelector::Impl& impl = *selector.impl;
    std::size_t pos = 0;
    std::optional<Combinator> leading;
    // A leading combinator needs something on its left: the :has() anchor or the parent rule.
    // Elsewhere "> a" fails because compound() stops at the combinator with nothing read.
    if (relative || nestedRule) {
      leading = combinatorAt(tokens, pos);
      if (leading) {
        skipWs(tokens, ++pos);
      }
    }
    std::vector<Combinator> between;  // between[i] joins compounds i and i + 1
    for (;;) {
      std::optional<Compound> c = compound(tokens, pos);
      if (!c) {
        return std::nullopt;
      }
      // The last simple is enough to look at, since compound() lets nothing but another
      // pseudo-element follow a pseudo-element.
      if (!impl.compounds.empty() &&
          impl.compounds.back().simples.back().kind == Simple::Kind::PseudoElement) {
        return std::nullopt;  // nothing may follow a pseudo-element's compound
      }
      impl.compounds.push_back(std::move(*c));
      if (impl.compounds.size() > limits_.compoundsPerSelector) {
        overLimit_ = true;
        return std::nullopt;
      }
      // Whitespace is a combinator only if no other one follows it, so it is remembered until the
      // next token is known: "a b" is Descendant, "a > b" is Child.
      const bool blank = skipWs(tokens, pos);
      if (pos == tokens.size()) {
        break;
      }
      const std::optional<Combinator> next = combinatorAt(tokens, pos);
      if (next) {
        skipWs(tokens, ++pos);
        // Trailing blanks are already trimmed, so the end here means a combinator with nothing on
        // its right, as in "a >".
        if (pos == tokens.size()) {
          return std::nullopt;
        }
      } else if (!blank) {
        return std::nullopt;
      }
      between.push_back(next.value_or(Combinator::Descendant));
    }
    // Each joint moves to the compound on its right, where the matcher reads it: in "a > b c" the
    // b holds Child and the c Descendant.
    for (std::size_t i = 1; i < impl.compounds.size(); ++i) {
      impl.compounds[i].combinator = between[i - 1];
    }
    if (relative) {
      impl.relative = true;
      impl.compounds.front().combinator = leading.value_or(Combinator::Descendant);
    } else if (nestedRule && (leading || !usedNesting_)) {
      // A nested rule's selector without "&" is relative to the parent rule's.
      Compound amp;
      amp.serial = nextSerial();
      amp.simples.push_back(nesting());
      // Under a parent ".p", "a" becomes ".p a" and "> a" becomes ".p > a". A leading combinator
      // brings the parent in even if "&" also appears later, so "> & b" becomes "& > & b".
      impl.compounds.front().combinator = leading.value_or(Combinator::Descendant);
      impl.compounds.insert(impl.compounds.begin(), std::move(amp));
    } else if (leading) {
      return std::nullopt;
    }
    // Runs after the parent has been inserted, so its specificity is counted too.
    for (const Compound& c : impl.compounds) {
      for (const Simple& s : c.simples) {
        impl.specificity = impl.specificity + specificityOf(s);
      }
    }
    const Compound& last = impl.compounds.back();
    for (const Simple& s : last.simples) {
      if (s.kind == Simple::Kind::PseudoElement) {
        impl.pseudoElement = true;
        // With two in a row the later name stays: for ::before::marker it is "marker".
        impl.pseudoName = s.name;
      }
    }
    setKey(impl);
    return selector;
  }

  // Tries id, then class, then tag, all in the last compound, because the element being matched
  // must have that name itself: "div.a#b" gets the id b, "#x .a" the class a. Names inside :is()
  // or "&" are not used, as another branch of the list could match without them.
  static void setKey(ComplexSelector::Impl& impl) {
    using KeyKind = ComplexSelector::KeyKind;
    const Compound& last = impl.compounds.back();
    for (const KeyKind kind : {KeyKind::Id, KeyKind::Class, KeyKind::Tag}) {
      for (const Simple& s : last.simples) {
        const bool fits = (kind == KeyKind::Id && s.kind == Simple::Kind::Id) ||
                          (kind == KeyKind::Class && s.kind == Simple::Kind::Class) ||
                          (kind == KeyKind::Tag && s.kind == Simple::Kind::Tag);
        if (fits) {
          impl.keyKind = kind;
          impl.key = s.name;
          return;
        }
      }
    }
  }

  static bool skipWs(Tokens t, std::size_t& pos) {
    const std::size_t start = pos;
    while (pos < t.size() && isWs(t[pos])) {
      ++pos;
    }
    return pos != start;
  }

  // Only looks and does not move, so compound() can use it as a stop test. Whitespace is not
  // reported; complex() infers the descendant combinator from it.
  static std::optional<Combinator> combinatorAt(Tokens t, std::size_t pos) {
    if (pos >= t.size()) {
      return std::nullopt;
    }
    if (isDelim(t[pos], '>')) {
      return Combinator::Child;
    }
    if (isDelim(t[pos], '+')) {
      return Combinator::NextSibling;
    }
    if (isDelim(t[pos], '~')) {
      return Combinator::SubsequentSibling;
    }
    return std::nullopt;
  }

  // "&"; or with scopeRoot, :scope inside @scope.
  Simple nesting(bool scopeRoot = false) {
    // Tells complex() that the parent is already named and must not be put in front as well.
    usedNesting_ = true;
    Simple s;
    s.kind = Simple::Kind::PseudoClass;
    // Without a parent rule "&" means the same as :scope but adds no specificity.
    if (parent_ == nullptr) {
      s.pseudo = Pseudo::Scope;
      s.zeroSpecificity = true;
      return s;
    }
    // A copy of its own keeps the result independent of how long the parent list lives. The copied
    // compounds keep their serials, and inner lists are shared pointers, so each level of nesting
    // copies only the parent's top layer.
    auto copy = std::make_shared<SelectorList>();
    for (const ComplexSelector& p : *parent_) {
      ComplexSelector c;
      *c.impl = *p.impl;
      copy->push_back(std::move(c));
    }
    s.scopeRoot = scopeRoot;
    // In a scoped rule a plain "&" adds no specificity and therefore becomes Where. A written
    // :scope stays Is, with scopeRoot telling specificityOf to count one pseudo-class.
    s.pseudo = relation_ == Relation::Scoped && !scopeRoot ? Pseudo::Where : Pseudo::Is;
    s.deep = true;  // nested rules' "&" stand for each other: keep each one's answers
    s.list = std::move(copy);
    s.serial = nextSerial();
    return s;
  }

  // A namespace prefix before a type or attribute name: "*|", "|" or a declared "ns|"; ok is
  // false for a prefix no @namespace declared.
  bool prefix(Tokens t, std::size_t& pos, Ns& ns, bool& ok) const {
    // A bar is part of a prefix only when a name or "*" follows directly. That keeps the "|" of
    // [lang|=en] from being read as a prefix, since "=" comes after it.
    const auto nameAfterBar = [&t](std::size_t at) {
      return at + 1 < t.size() && isDelim(t[at], '|') &&
             (t[at + 1].type == TokenType::Ident || isDelim(t[at + 1], '*'));
    };
    ok = true;
    if (pos < t.size() && isDelim(t[pos], '*') && nameAfterBar(pos + 1)) {
      // On success pos ends on the local name or "*" after the bar: "*|a" skips two tokens, "|a"
      // one.
      ns = Ns::Any;
      pos += 2;
      return true;
    }
    if (pos < t.size() && nameAfterBar(pos)) {
      ns = Ns::None;
      pos += 1;
      return true;
    }
    if (pos < t.size() && t[pos].type == TokenType::Ident && nameAfterBar(pos + 1)) {
      // An undeclared prefix leaves pos where it is and ok false. The callers look at ok and
      // refuse the selector, so the prefix is not mistaken for a type name.
      ok = false;
      if (namespaces_ != nullptr) {
        const auto declared = namespaces_->prefixes.find(t[pos].value);
        if (declared != namespaces_->prefixes.end()) {
          ns = namespaceNamed(declared->second);
          pos += 2;
          ok = true;
        }
      }
      return true;
    }
    return false;
  }

  // Reads up to whitespace, a combinator or the end and leaves that for complex(). A type selector
  // must come first, except that "&" may stand before it, as in "&div".
  std::optional<Compound> compound(Tokens t, std::size_t& pos) {
    Compound c;
    c.serial = nextSerial();
    bool typeAllowed = true;
    bool afterPseudoElement = false;
    while (pos < t.size()) {
      const Token& tok = t[pos];
      if (isWs(tok) || combinatorAt(t, pos)) {
        break;
      }
      Simple s;
      if (isDelim(tok, '&')) {
        if (afterPseudoElement) {
          return std::nullopt;
        }
        c.simples.push_back(nesting());
        ++pos;
        continue;  // a type selector may still follow
      }
      if (typeAllowed && (tok.type == TokenType::Ident || isDelim(tok, '*') || isDelim(tok, '|'))) {
        bool ok = true;
        // prefix() overwrites this only when a prefix is written, so "a" takes the default
        // namespace while "*|a" takes any.
        s.ns = defaultNs_;
        prefix(t, pos, s.ns, ok);
        if (!ok || pos >= t.size()) {
          return std::nullopt;
        }
        if (t[pos].type == TokenType::Ident) {
          s.kind = Simple::Kind::Tag;
          // Lowered once here because setKey() also uses it as the lookup key.
          s.name = asciiLowered(t[pos].value);
        } else if (isDelim(t[pos], '*')) {
          s.kind = Simple::Kind::Universal;
        } else {
          return std::nullopt;
        }
        ++pos;
      } else if (afterPseudoElement && tok.type != TokenType::Colon) {
        return std::nullopt;
      } else if (tok.type == TokenType::Hash) {
        // A hash such as #1a is a valid token but not an identifier, so it cannot name an id;
        // idHash tells the two apart.
        if (!tok.idHash) {
          return std::nullopt;
        }
        s.kind = Simple::Kind::Id;
        s.name = tok.value;
        ++pos;
      } else if (isDelim(tok, '.')) {
        // The name must touch the dot: in ". a" the next token is whitespace and the selector
        // fails.
        if (pos + 1 >= t.size() || t[pos + 1].type != TokenType::Ident) {
          return std::nullopt;
        }
        s.kind = Simple::Kind::Class;
        s.name = t[pos + 1].value;
        pos += 2;
      } else if (tok.type == TokenType::OpenSquare) {
        const std::size_t end = closing(t, pos);  // a block still open closes at the end
        if (!attribute(t.subspan(pos + 1, end - pos - 1), s)) {
          return std::nullopt;
        }
        // For an unclosed block closing() returned t.size(), and end + 1 would then step past the
        // tokens.
        pos = std::min(end + 1, t.size());
      } else if (tok.type == TokenType::Colon) {
        if (pos + 1 < t.size() && t[pos + 1].type == TokenType::Colon) {
          // Leaves pos on the second colon, which is where pseudoElement() expects it.
          ++pos;
          if (!pseudoElement(t, pos, s)) {
            return std::nullopt;
          }
        } else if (!pseudoClass(t, pos, s)) {
          return std::nullopt;
        }
        // Only ::marker may follow, and only ::before's or ::after's.
        if (afterPseudoElement &&
            !(s.kind == Simple::Kind::PseudoElement && s.name == "marker" &&
              (c.simples.back().name == "before" || c.simples.back().name == "after"))) {
          return std::nullopt;
        }
      } else {
        return std::nullopt;
      }
      if (overLimit_) {
        return std::nullopt;
      }
      typeAllowed = false;
      afterPseudoElement = afterPseudoElement || s.kind == Simple::Kind::PseudoElement;
      c.simples.push_back(std::move(s));
      if (c.simples.size() > limits_.simplesPerCompound) {
        overLimit_ = true;
        return std::nullopt;
      }
    }
    if (c.simples.empty()) {
      return std::nullopt;
    }
    const bool typed = std::any_of(c.simples.begin(), c.simples.end(), [](const Simple& x) {
      return x.kind == Simple::Kind::Tag || x.kind == Simple::Kind::Universal;
    });
    if (!typed && defaultNs_ != Ns::Any && topLevel()) {
      // ".a" under a default namespace is "*.a" in it; inside :is() and the like it is not.
      Simple universal;
      universal.ns = defaultNs_;
      // Goes to the front so that a pseudo-element stays last, which complex() relies on. A
      // universal selector has no specificity, so the weight does not change.
      c.simples.insert(c.simples.begin(), std::move(universal));
    }
    return c;
  }

  // t is what stands between the brackets. True means that all of it was understood.
  bool attribute(Tokens t, Simple& s) const {
    t = trim(t);
    std::size_t pos = 0;
    s.kind = Simple::Kind::Attribute;
    // An attribute without a prefix is in no namespace; unlike a type selector it does not take
    // the default one.
    s.ns = Ns::None;
    bool ok = true;
    prefix(t, pos, s.ns, ok);
    if (!ok || pos >= t.size() || t[pos].type != TokenType::Ident) {
      return false;
    }
    s.name = asciiLowered(t[pos++].value);
    skipWs(t, pos);
    // Just a name, as in [href]: op keeps its default Exists.
    if (pos == t.size()) {
      return true;
    }
    if (isDelim(t[pos], '=')) {
      s.op = AttrOp::Equals;
      ++pos;
    } else if (pos + 1 < t.size() && t[pos].type == TokenType::Delim && isDelim(t[pos + 1], '=')) {
      // Such an operator arrives as two delimiter tokens that must touch, so "~ =" with a blank
      // between them fails.
      switch (t[pos].value[0]) {
        case '~':
          s.op = AttrOp::Includes;
          break;
        case '|':
          s.op = AttrOp::DashMatch;
          break;
        case '^':
          s.op = AttrOp::Prefix;
          break;
        case '$':
          s.op = AttrOp::Suffix;
          break;
        case '*':
          s.op = AttrOp::Substring;
          break;
        default:
          return false;
      }
      pos += 2;
    } else {
      return false;
    }
    skipWs(t, pos);
    // An unquoted number is neither of these token types, so [a=1] is refused and [a="1"]
    // accepted.
    if (pos == t.size() || (t[pos].type != TokenType::Ident && t[pos].type != TokenType::String)) {
      return false;
    }
    // Kept as written, because whether case matters depends on the element and is settled while
    // matching.
    s.value = t[pos++].value;
    skipWs(t, pos);
    if (pos < t.size() && t[pos].type == TokenType::Ident) {
      if (nameIs(t[pos].value, "i")) {
        s.attrCase = AttrCase::Insensitive;
      } else {  // no "s": browsers do not take it yet
        return false;
      }
      ++pos;
      skipWs(t, pos);
    }
    // Leftover tokens make the selector invalid, as in [a=b i c].
    return pos == t.size();
  }

  bool pseudoElement(Tokens t, std::size_t& pos, Simple& s) {
    // pos is at the second colon.
    ++pos;
    if (pos >= t.size() || !topLevel()) {
      return false;  // no pseudo-element inside :is(), :not(), :has()
    }
    const Token& tok = t[pos];
    s.kind = Simple::Kind::PseudoElement;
    if (tok.type == TokenType::Ident) {
      const std::string name = asciiLowered(tok.value);
      s.name = name;
      ++pos;
      // A name outside the table still passes with the -webkit- prefix, so an unfamiliar one of
      // those does not invalidate the whole list.
      return std::find(kPseudoElements.begin(), kPseudoElements.end(), name) !=
                 kPseudoElements.end() ||
             name.starts_with("-webkit-");
    }
    if (tok.type == TokenType::Function) {
      const std::string name = asciiLowered(tok.value);
      // The arguments are stepped over unread.
      pos = std::min(closing(t, pos) + 1, t.size());
      return std::find(kFunctionalPseudoElements.begin(), kFunctionalPseudoElements.end(), name) !=
             kFunctionalPseudoElements.end();
    }
    return false;
  }

  // Names without parentheses are handled first, then the functional ones. True means that s is
  // filled in and pos is past the name and its arguments.
  bool pseudoClass(Tokens t, std::size_t& pos, Simple& s) {
    ++pos;  // the colon
    if (pos >= t.size()) {
      return false;
    }
    const Token& tok = t[pos];
    s.kind = Simple::Kind::PseudoClass;
    if (tok.type == TokenType::Ident) {
      ++pos;
      // These four may be written with a single colon. They are still pseudo-elements, so they are
      // refused inside functional arguments like the others.
      for (const std::string_view legacy : {"before", "after", "first-line", "first-letter"}) {
        if (nameIs(tok.value, legacy)) {
          s.kind = Simple::Kind::PseudoElement;
          s.name = legacy;
          return topLevel();
        }
      }
      // Must come before the table, where "scope" means the document's root. The call replaces all
      // of s, its kind included.
      if (relation_ == Relation::Scoped && parent_ != nullptr && nameIs(tok.value, "scope")) {
        s = nesting(true);  // the scope's roots
        return true;
      }
      for (const NamedPseudo& p : kPseudoClasses) {
        if (nameIs(tok.value, p.name)) {
          s.pseudo = p.pseudo;
          return true;
        }
      }
      return false;
    }
    if (tok.type != TokenType::Function) {
      return false;
    }
    const std::size_t end = closing(t, pos);
    const Tokens args = t.subspan(pos + 1, end - pos - 1);
    const std::string& name = tok.value;
    pos = std::min(end + 1, t.size());
    const auto selectorArgs = [this, &s, args](ListKind kind) {
      // Bounds the recursion through list(), complex() and compound(), so that input nested
      // without end cannot use up the stack. With a limit of 2, two levels of parentheses parse
      // and a third fails.
      if (depth_ + 1 > limits_.nesting) {
        overLimit_ = true;
        return false;
      }
      ++depth_;
      std::optional<SelectorList> inner = list(args, kind);
      // Lowered before the result is looked at: a forgiving list outside goes on after a failed
      // selector, and topLevel() must be right for the next one.
      --depth_;
      if (!inner) {
        return false;
      }
      s.deep = holdsLists(*inner);
      s.list = std::make_shared<const SelectorList>(std::move(*inner));
      s.serial = nextSerial();
      return true;
    };
    if (nameIs(name, "not")) {
      s.pseudo = Pseudo::Not;
      // Strict, unlike :is(): one invalid argument makes the :not() invalid.
      return selectorArgs(ListKind::Plain);
    }
    if (nameIs(name, "is") || nameIs(name, "-webkit-any") || nameIs(name, "where")) {
      s.pseudo = nameIs(name, "where") ? Pseudo::Where : Pseudo::Is;
      return selectorArgs(ListKind::Forgiving);
    }
    if (nameIs(name, "has")) {
      // The flag stays set while deeper lists are parsed, so the inner one in :has(:is(:has(a)))
      // fails as well, though the forgiving :is() then merely drops it.
      if (inHas_) {
        return false;  // :has() does not nest
      }
      s.pseudo = Pseudo::Has;
      inHas_ = true;
      const bool ok = selectorArgs(ListKind::Relative);
      inHas_ = false;
      return ok;
    }
    // The third value says whether "of S" may follow; only the two child forms take it.
    for (const auto& [written, pseudo, of] :
         {std::tuple{"nth-child", Pseudo::NthChild, true},
          std::tuple{"nth-last-child", Pseudo::NthLastChild, true},
          std::tuple{"nth-of-type", Pseudo::NthOfType, false},
          std::tuple{"nth-last-of-type", Pseudo::NthLastOfType, false}}) {
      if (nameIs(name, written)) {
        s.pseudo = pseudo;
        return nth(args, s, of);
      }
    }
    if (nameIs(name, "lang")) {
      // One language, an identifier: browsers do not take a list or strings yet.
      s.pseudo = Pseudo::Lang;
      const Tokens range = trim(args);
      if (range.size() != 1 || range[0].type != TokenType::Ident) {
        return false;
      }
      // Stored as written, since languageMatches ignores case.
      s.name = range[0].value;
      return true;
    }
    if (nameIs(name, "dir")) {
      const Tokens value = trim(args);
      if (value.size() != 1 || value[0].type != TokenType::Ident) {
        return false;
      }
      s.pseudo = Pseudo::Dir;
      // Lowered because it is compared exactly with the "ltr" or "rtl" that direction() returns.
      // Any other identifier parses and matches nothing.
      s.name = asciiLowered(value[0].value);
      return true;
    }
    // The arguments are not looked at: whatever they hold, the selector stays valid and matches
    // nothing.
    if (nameIs(name, "host") || nameIs(name, "host-context") || nameIs(name, "state")) {
      s.pseudo = Pseudo::Never;
      return true;
    }
    return false;
  }

  // An+B (CSS Syntax's microsyntax), then for :nth-child and :nth-last-child "of S".
  bool nth(Tokens t, Simple& s, bool of) {
    t = trim(t);
    std::size_t pos = 0;
    // Stops right after the formula; whatever is left has to be blank or the "of S" part.
    if (!anPlusB(t, pos, s.a, s.b)) {
      return false;
    }
    const bool blank = skipWs(t, pos);
    if (pos == t.size()) {
      return true;
    }
    if (!of || !blank || t[pos].type != TokenType::Ident || t[pos].value != "of") {
      return false;
    }
    ++pos;
    // S is parsed one level down and counts against the same nesting limit as the arguments of
    // :is().
    if (!skipWs(t, pos) || depth_ + 1 > limits_.nesting) {
      overLimit_ = overLimit_ || depth_ + 1 > limits_.nesting;
      return false;
    }
    ++depth_;
    // As an inner list S may not hold pseudo-elements and does not get the parent rule put in
    // front.
    std::optional<SelectorList> inner = list(t.subspan(pos), ListKind::Plain);
    --depth_;
    if (!inner) {
      return false;
    }
    s.deep = holdsLists(*inner);
    s.list = std::make_shared<const SelectorList>(std::move(*inner));
    s.serial = nextSerial();
    return true;
  }

  // Clamps before the cast, since converting a double that does not fit the integer type is
  // undefined behaviour. The bounds are symmetric, so a negated value fits as well.
  static std::int64_t clampInt(double v) {
    constexpr double kMax = 2147483647.0;
    return static_cast<std::int64_t>(std::clamp(v, -kMax, kMax));
  }

  // The tokenizer cuts the formula up differently by spelling: "3" is a number, "n-1" one
  // identifier, "2n-1" a dimension with the unit "n-1", "2n+1" a dimension and a signed number,
  // and "2n + 1" has its sign apart. Each form has its branch, and pos ends just after the part
  // used.
  static bool anPlusB(Tokens t, std::size_t& pos, std::int64_t& a, std::int64_t& b) {
    if (pos >= t.size()) {
      return false;
    }
    const Token& tok = t[pos];
    if (tok.type == TokenType::Number) {
      if (!tok.integer) {
        return false;
      }
      // A bare number means one position; nthMatches tests for equality when a is 0.
      a = 0;
      b = clampInt(tok.number);
      ++pos;
      return true;
    }
    std::string rest;  // what follows the A, from its "n" on
    if (tok.type == TokenType::Ident) {
      const std::string v = asciiLowered(tok.value);
      ++pos;
      if (v == "odd" || v == "even") {
        // "odd" is 2n+1 and "even" is 2n+0.
        a = 2;
        b = v == "odd" ? 1 : 0;
        return true;
      }
      if (v.starts_with('-')) {
        // "-n+3" comes as the identifier "-n" and the number +3, which gives a = -1 and b = 3: the
        // first three.
        a = -1;
        rest = v.substr(1);
      } else {
        a = 1;
        rest = v;
      }
    } else if (isDelim(tok, '+') && pos + 1 < t.size() && t[pos + 1].type == TokenType::Ident &&
               !t[pos + 1].value.starts_with('-')) {
      // The plus and the name must touch, and the check above keeps "+-n" out.
      a = 1;
      rest = asciiLowered(t[pos + 1].value);
      pos += 2;
    } else if (tok.type == TokenType::Dimension && tok.integer) {
      a = clampInt(tok.number);
      rest = asciiLowered(tok.value);
      ++pos;
    } else {
      return false;
    }
    if (rest.empty() || rest[0] != 'n') {
      return false;
    }
    // What remains must be empty, a lone minus, or a minus with digits; anything else falls
    // through to the end and fails.
    rest.erase(0, 1);
    if (rest.empty()) {
      // "An", perhaps followed by a signed integer or a sign and a signless integer.
      std::size_t at = pos;
      // Looks ahead on a copy of pos: in "2n of .a" no number follows, and pos must still be
      // before the blank that nth() requires in front of "of".
      skipWs(t, at);
      // The number must bring its own sign here. In "2n 3" the 3 stays unread and nth() refuses
      // it.
      if (at < t.size() && t[at].type == TokenType::Number && t[at].integer && t[at].hasSign) {
        b = clampInt(t[at].number);
        pos = at + 1;
        return true;
      }
      if (at < t.size() && (isDelim(t[at], '+') || isDelim(t[at], '-'))) {
        const bool negative = isDelim(t[at], '-');
        ++at;
        skipWs(t, at);
        // The sign stood apart, so the number must not have another: "2n + 1" is valid, "2n + +1"
        // is not.
        if (at < t.size() && t[at].type == TokenType::Number && t[at].integer && !t[at].hasSign) {
          b = clampInt(negative ? -t[at].number : t[at].number);
          pos = at + 1;
          return true;
        }
        return false;
      }
      b = 0;
      return true;
    }
    // In "2n- 1" the minus belongs to the unit and the number stands alone, which gives b = -1.
    if (rest == "-") {
      skipWs(t, pos);
      if (pos < t.size() && t[pos].type == TokenType::Number && t[pos].integer && !t[pos].hasSign) {
        b = clampInt(-t[pos].number);
        ++pos;
        return true;
      }
      return false;
    }
    if (rest[0] == '-' && digitsOnly(std::string_view(rest).substr(1))) {
      // For "2n-3" rest is "-3" at this point and b becomes -3.
      b = -parseDigits(std::string_view(rest).substr(1));
      return true;
    }
    return false;
  }

  // Limits, parent list and namespaces are borrowed, so they must outlive the parser; the
  // selectors it returns do not refer to them.
  const SelectorLimits& limits_;
  // Null when there is no enclosing rule.
  const SelectorList* parent_;
  // Null counts as having no @namespace rule: every named prefix then fails.
  const Namespaces* namespaces_;
  Relation relation_;
  Ns defaultNs_ = Ns::Any;
  // How many functional pseudo-classes are open around the current token.
  std::size_t depth_ = 0;
  bool inHas_ = false;
  // Whether the current top-level selector has named its parent so far.
  bool usedNesting_ = false;
  // Stays set once a limit is passed, so the failure gets through forgiving lists as well.
  bool overLimit_ = false;
};

}  // namespace

// Builds, without the parser, a list of one selector that matches exactly this node. It has no
// key, so it cannot be looked up by id, class or tag.
SelectorList elementSelector(const GumboInternalNode* element) {
  Simple s;
  s.kind = Simple::Kind::PseudoClass;
  s.pseudo = Pseudo::Element;
  s.node = element;
  Compound c;
  // Needed like a parsed compound's: once this list stands in for "&", the matcher keeps answers
  // by compound serial.
  c.serial = nextSerial();
  c.simples.push_back(std::move(s));
  ComplexSelector selector;
  selector.impl->compounds.push_back(std::move(c));
  // Set by hand to the weight of one pseudo-class, since the sum in Parser::complex is not run for
  // it.
  selector.impl->specificity = {0, 1, 0};
  SelectorList list;
  list.push_back(std::move(selector));
  return list;
}

std::optional<SelectorList> parseSelectorList(std::span<const Token> prelude,
                                              const SelectorLimits& limits,
                                              const SelectorList* parent,
                                              const Namespaces* namespaces, Relation relation) {
  Parser parser(limits, parent, namespaces, relation);
  // No value covers both bad syntax and a limit passed; the caller cannot tell the two apart.
  std::optional<SelectorList> list = parser.list(prelude, ListKind::Plain);
  if (list && list->empty()) {
    return std::nullopt;
  }
  return list;
}

// ---------------------------------------------------------------------------------------
// Matching

namespace {

// Stands for no element. It is larger than any element number, so loops that test x < end also
// stop when a next link runs out.
constexpr std::uint32_t kNone = 0xFFFFFFFF;
// It also marks entries of languageFrom that are not worked out yet, where kNone already means
// that there is no language.
constexpr std::uint32_t kDescendantMemo = 0xFFFFFFFE;  // anchor slot of :has(descendant) memos

// HTML's attributes whose values selectors compare ignoring ASCII case on HTML elements.
constexpr std::array<std::string_view, 46> kCaseInsensitiveAttributes{
    "accept",     "accept-charset", "align",     "alink",    "axis",     "bgcolor", "charset",
    "checked",    "clear",          "codetype",  "color",    "compact",  "declare", "defer",
    "dir",        "direction",      "disabled",  "enctype",  "face",     "frame",   "hreflang",
    "http-equiv", "lang",           "language",  "link",     "media",    "method",  "multiple",
    "nohref",     "noresize",       "noshade",   "nowrap",   "readonly", "rel",     "rev",
    "rules",      "scope",          "scrolling", "selected", "shape",    "target",  "text",
    "type",       "valign",         "valuetype", "vlink"};

// Names with a dash that are not custom elements; defined() looks them up.
constexpr std::array<std::string_view, 8> kReservedCustomNames{
    "annotation-xml", "color-profile",    "font-face",      "font-face-src",
    "font-face-uri",  "font-face-format", "font-face-name", "missing-glyph"};

// Reads the element member of the node's union, so the node must be an element.
bool isHtml(const GumboNode* node) { return node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML; }

bool isHtml(const GumboNode* node, GumboTag tag) { return gumbo_tree::isHtml(node, tag); }

bool inNamespace(const GumboNode* node, Ns ns) {
  switch (ns) {
    case Ns::Any:
      return true;
    case Ns::Html:
      return node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML;
    case Ns::Svg:
      return node->v.element.tag_namespace == GUMBO_NAMESPACE_SVG;
    case Ns::MathMl:
      return node->v.element.tag_namespace == GUMBO_NAMESPACE_MATHML;
    default:
      return false;  // every element of a parsed page is in one of those three
  }
}

// Gumbo marks an attribute as having no namespace or being in XLink, XML or XMLNS, so a prefix
// declared for HTML, SVG or MathML ends at the default and matches no attribute.
bool attributeInNamespace(const GumboAttribute* attr, Ns ns) {
  switch (ns) {
    case Ns::Any:
      return true;
    case Ns::None:
      return attr->attr_namespace == GUMBO_ATTR_NAMESPACE_NONE;
    case Ns::XLink:
      return attr->attr_namespace == GUMBO_ATTR_NAMESPACE_XLINK;
    case Ns::Xml:
      return attr->attr_namespace == GUMBO_ATTR_NAMESPACE_XML;
    case Ns::Xmlns:
      return attr->attr_namespace == GUMBO_ATTR_NAMESPACE_XMLNS;
    default:
      return false;
  }
}

// The element's local name; HTML's own names in lower case, others as the page wrote them.
std::string_view elementName(const GumboNode* node) {
  // A tag Gumbo knows needs no look at the page's text.
  if (node->v.element.tag != GUMBO_TAG_UNKNOWN) {
    return gumbo_normalized_tagname(node->v.element.tag);
  }
  // A copy, because the Gumbo call below trims the piece in place from the whole written tag to
  // its name.
  GumboStringPiece piece = node->v.element.original_tag;
  if (piece.data == nullptr || piece.length == 0) {
    return {};
  }
  gumbo_tag_from_original_text(&piece);
  // The view points into the page's source text, which therefore has to outlive it.
  return {piece.data, piece.length};
}

// Tells an absent attribute (no value) from an empty one (an empty view); readWrite() needs that
// difference. Attributes in a namespace count as absent.
std::optional<std::string_view> attributeValue(const GumboNode* node, std::string_view name) {
  const GumboAttribute* attr = gumbo_tree::findAttribute(node, name);
  if (attr == nullptr || attr->attr_namespace != GUMBO_ATTR_NAMESPACE_NONE) {
    return std::nullopt;
  }
  return std::string_view(attr->value);
}

bool isAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

bool equals(std::string_view a, std::string_view b, bool ignoreCase) {
  return ignoreCase ? equalsIgnoringAsciiCase(a, b) : a == b;
}

template <typename Visit>
bool anyWord(std::string_view text, Visit&& visit) {
  // Hands visit one whitespace-separated word after another until it returns true. Runs of spaces
  // make no empty words: "  a b " visits "a", then "b".
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && isAsciiSpace(text[i])) {
      ++i;
    }
    std::size_t j = i;
    while (j < text.size() && !isAsciiSpace(text[j])) {
      ++j;
    }
    if (j > i && visit(text.substr(i, j - i))) {
      return true;
    }
    i = j;
  }
  return false;
}

bool contains(std::string_view text, std::string_view part, bool ignoreCase) {
  if (!ignoreCase) {
    return text.find(part) != std::string_view::npos;
  }
  // The sum on the left avoids a subtraction that would wrap for a part longer than the text; the
  // loop then simply does not run.
  for (std::size_t i = 0; i + part.size() <= text.size(); ++i) {
    if (equalsIgnoringAsciiCase(text.substr(i, part.size()), part)) {
      return true;
    }
  }
  return false;
}

bool attributeValueMatches(const Simple& s, std::string_view v, bool ignoreCase) {
  const std::string_view want = s.value;
  switch (s.op) {
    case AttrOp::Exists:
      return true;
    case AttrOp::Equals:
      return equals(v, want, ignoreCase);
    case AttrOp::Includes:
      // A value that is empty or has a space in it cannot be one word, so [class~="a b"] matches
      // nothing.
      if (want.empty() || std::any_of(want.begin(), want.end(), isAsciiSpace)) {
        return false;
      }
      return anyWord(v, [&](std::string_view w) { return equals(w, want, ignoreCase); });
    case AttrOp::DashMatch:
      // [lang|=en] takes "en" and "en-GB" but not "eng". The size is compared first, so that the
      // character after the prefix exists when it is read.
      return equals(v, want, ignoreCase) || (v.size() > want.size() && v[want.size()] == '-' &&
                                             equals(v.substr(0, want.size()), want, ignoreCase));
    case AttrOp::Prefix:
      // Without this test an empty value would match every attribute, since all text starts with
      // the empty string; the suffix and substring cases test for the same reason.
      return !want.empty() && v.size() >= want.size() &&
             equals(v.substr(0, want.size()), want, ignoreCase);
    case AttrOp::Suffix:
      return !want.empty() && v.size() >= want.size() &&
             equals(v.substr(v.size() - want.size()), want, ignoreCase);
    case AttrOp::Substring:
      return !want.empty() && contains(v, want, ignoreCase);
  }
  return false;
}

// Whether position equals a*n + b for some n from 0 up. For 2n+1 at 3, d is 2 and d / a is 1, so
// it matches. For -n+3 at 5, d is 2 and d / a is -2, so it does not.
bool nthMatches(std::int64_t a, std::int64_t b, std::int64_t position) {
  // Also keeps the division below from dividing by zero.
  if (a == 0) {
    return position == b;
  }
  const std::int64_t d = position - b;
  return d % a == 0 && d / a >= 0;
}

// A language range matches its own tag and the tags it is a prefix of, up to a dash
// (browsers do not do Selectors 4's wildcards yet).
bool languageMatches(std::string_view tag, std::string_view range) {
  // An element without a known language has an empty tag and so matches no range.
  if (tag.empty() || range.empty() || tag.size() < range.size() ||
      !equalsIgnoringAsciiCase(tag.substr(0, range.size()), range)) {
    return false;
  }
  // The character after the shared part decides: the range "en" takes "en-US" and refuses "eng".
  return tag.size() == range.size() || tag[range.size()] == '-';
}

// One question put to the matcher: which compound or list, at which element, under which :has()
// anchor. The anchor belongs in it because the same compound can match under one anchor and fail
// under another.
struct MemoKey {
  std::uint32_t serial;
  std::uint32_t element;  // never kNone
  std::uint32_t anchor;
  bool operator==(const MemoKey&) const = default;
};

// Cannot be mistaken for a real key, as those hold an element's number.
constexpr MemoKey noMemoKey() { return {0, kNone, 0}; }

struct MemoHash {
  std::size_t operator()(const MemoKey& k) const noexcept {
    // Serial and element fill separate halves of the word, so no two pairs fall together before
    // the mixing. The anchor is mixed in on its own, and the final shift carries high bits down
    // into the low ones.
    std::uint64_t h = ((std::uint64_t{k.serial} << 32) | k.element) * 0x9E3779B97F4A7C15ULL;
    h ^= (std::uint64_t{k.anchor} + 0x632BE59BD9B4E019ULL) * 0xC2B2AE3D27D4EB4FULL;
    return static_cast<std::size_t>(h ^ (h >> 31));
  }
};

// An element's place in the tree, with every link an element number, so text and comments between
// siblings do not count.
struct Element {
  const GumboNode* node;
  std::uint32_t parent = kNone;
  std::uint32_t prev = kNone;  // element siblings
  std::uint32_t next = kNone;
  std::uint32_t position = 1;  // among the element siblings, from 1
  // The last sibling has 1.
  std::uint32_t fromEnd = 1;
  // The descendants of e are exactly the numbers from e + 1 to end - 1; for an element without
  // any, end is e + 1.
  std::uint32_t end = 0;           // one past the last element of its subtree (tree order)
  // Filled in, with typeFromEnd, by Matching::ofType for a whole row of siblings at a time.
  std::uint32_t typePosition = 0;  // 0 until worked out
  std::uint32_t typeFromEnd = 0;
};

}  // namespace

// The element table is built once; the rest is mostly answers filled in on demand. Matching
// therefore writes here even when it only answers a question, and calls on one matcher must not
// overlap in time.
struct SelectorMatcher::State {
  const GumboNode* document;
  bool quirks = false;
  std::vector<Element> elements;  // in tree order
  FlatMap<const GumboNode*, std::uint32_t, PointerHash, noPointer<const GumboNode>> index;
  // The elements anyOf passes on its way up, of every anyOf under way (each its own part at
  // the end), kept from one match to the next so that a walk costs no allocation.
  std::vector<std::uint32_t> passed;
  const GumboNode* lastNode = nullptr;  // the element matches() looked up last, and its index
  std::uint32_t lastIndex = 0;
  // Holds the answers of has(), hasDescendant() and anyInKept(), and those of anyOf() that do not
  // go into dense. Unique serials and the anchor slot keep the different questions apart.
  FlatMap<MemoKey, bool, MemoHash, noMemoKey> memo;
  // By the serial of S and the element: positions from the start and from the end, or {0, 0} for
  // an element that S does not match.
  FlatMap<MemoKey, std::pair<std::uint32_t, std::uint32_t>, MemoHash, noMemoKey> nthOf;
  // Per compound of a :has(descendant): ranges of elements (begin to end, tree order) of
  // which none matches it, merged as the scans find them; one entry per scan, not per
  // element scanned.
  std::unordered_map<std::uint32_t, std::map<std::uint32_t, std::uint32_t>> clean;
  // The combinators' answers outside :has(), by compound and element: an array per compound
  // (0 not yet known, 1 no, 2 yes), which the readers' tree order walks nearly in sequence,
  // as long as the arrays stay within kDenseBytes; past that the memo above keeps them.
  static constexpr std::size_t kDenseBytes = 8u * 1024u * 1024u;
  // The key is not the plain compound serial but the doubled one that anyOf() forms, with its
  // lowest bit for the direction.
  std::unordered_map<std::uint32_t, std::vector<std::uint8_t>> dense;
  std::uint64_t scanned = 0;  // elements the :has() scans have tried
  // Empty until the first :lang() question. Later kNone at an element means that no language
  // applies to it.
  std::vector<std::uint32_t> languageFrom;  // element whose attribute gives the language
  // Empty until first needed; then -1 for not known, 0 for no and 1 for yes.
  std::vector<std::int8_t> fieldsetDisabled;
  // Empty until the first question about checkedness, then filled for the whole page in one go.
  std::vector<std::uint8_t> checked;

  State(const GumboNode* doc, std::vector<OutlinedElement> outline) : document(doc) {
    // With no document there are no elements, so matches() finds no number for any node and
    // answers false.
    if (doc == nullptr) {
      return;
    }
    // In full quirks mode simple() compares ids and classes ignoring case; limited quirks does not
    // count.
    quirks = doc->type == GUMBO_NODE_DOCUMENT &&
             doc->v.document.doc_type_quirks_mode == GUMBO_DOCTYPE_QUIRKS;
    // Worked out from the outline alone: the nodes themselves are not read again.
    elements.resize(outline.size());
    std::vector<std::uint32_t> lastChild(outline.size(), kNone);  // the document's at the end
    std::uint32_t documentLast = kNone;
    index.reserve(outline.size());
    // Needs the outline in tree order with parents before children: the previous sibling must be
    // complete when this one copies its position + 1. For children b and c of a, b gets position
    // 1, then c gets prev b and position 2.
    for (std::uint32_t id = 0; id < outline.size(); ++id) {
      Element& e = elements[id];
      e.node = outline[id].node;
      e.parent = outline[id].parent == OutlinedElement::kNoParent ? kNone : outline[id].parent;
      e.end = id + 1;
      // A reference, so that the assignment at the end of the loop body moves this parent's last
      // child forward.
      std::uint32_t& last = e.parent == kNone ? documentLast : lastChild[e.parent];
      e.prev = last;
      if (last != kNone) {
        elements[last].next = id;
        e.position = elements[last].position + 1;
      }
      last = id;
      index[e.node] = id;
    }
    // A subtree is a run of the order: its end is its last descendant's.
    for (std::uint32_t id = static_cast<std::uint32_t>(elements.size()); id-- > 0;) {
      // Going backwards, an element's end is final before it is passed up. For a(b(c)) numbered 0
      // to 2, the ends start as 1, 2, 3; c raises b to 3, then b raises a to 3.
      const std::uint32_t parent = elements[id].parent;
      if (parent != kNone) {
        elements[parent].end = std::max(elements[parent].end, elements[id].end);
      }
    }
    for (Element& e : elements) {
      // Only last siblings start a count, which runs back along prev, so each element is numbered
      // once and the pass stays linear.
      if (e.next == kNone) {
        std::uint32_t k = 1;
        for (std::uint32_t j = static_cast<std::uint32_t>(&e - elements.data()); j != kNone;
             j = elements[j].prev) {
          elements[j].fromEnd = k++;
        }
      }
    }
  }

  // The array of the compound's answers, or nothing when there is no room for one more.
  std::uint8_t* denseMemo(std::uint32_t serial) {
    if (const auto found = dense.find(serial); found != dense.end()) {
      return found->second.data();
    }
    // Counts the new array as well: with 100,000 elements 83 arrays fit and the 84th is refused.
    // Nothing is removed from dense, so a serial refused once stays refused and its answers do not
    // end up in two places.
    if ((dense.size() + 1) * elements.size() > kDenseBytes) {
      return nullptr;
    }
    // The bytes start at 0, meaning not yet known. The pointer stays valid while other arrays are
    // added, since an unordered_map does not move its values; anyOf() holds on to it through
    // nested calls.
    return dense.emplace(serial, std::vector<std::uint8_t>(elements.size())).first->second.data();
  }
};

namespace {

// A template over the matcher's private state, so that it can stay out of the header.
template <typename State>
class Matching {
 public:
  explicit Matching(State& state) : st_(state) {}

  // Starts at the last compound, which must match e itself. anchor is kNone unless the selector is
  // an argument of :has(). The selector must have at least one compound.
  bool complex(const ComplexSelector::Impl& sel, std::uint32_t e, std::uint32_t anchor) {
    return from(sel, sel.compounds.size() - 1, e, anchor);
  }

 private:
  const GumboNode* node(std::uint32_t e) const { return st_.elements[e].node; }
  std::uint32_t parent(std::uint32_t e) const { return st_.elements[e].parent; }

  // Compound i matches e, and the compounds left of it match around e.
  bool from(const ComplexSelector::Impl& sel, std::size_t i, std::uint32_t e,
            std::uint32_t anchor) {
    const Compound& c = sel.compounds[i];
    // Tested before any step to the left, so most elements are turned down without a walk.
    if (!compound(c, e)) {
      return false;
    }
    const Element& el = st_.elements[e];
    // Nothing stands left of the first compound, except in a relative selector, whose first
    // combinator ties it to the anchor.
    if (i == 0) {
      if (!sel.relative) {
        return true;
      }
      const Element& a = st_.elements[anchor];
      switch (c.combinator) {
        case Combinator::Child:
          return el.parent == anchor;
        case Combinator::Descendant:
          // Tree order makes this two comparisons instead of a climb to the anchor.
          return anchor < e && e < a.end;
        case Combinator::NextSibling:
          return el.prev == anchor;
        case Combinator::SubsequentSibling:
          // The same parent and a higher number mean a later sibling; outermost elements share
          // kNone as their parent and compare correctly too.
          return el.parent == a.parent && anchor < e;
      }
      return false;
    }
    switch (c.combinator) {
      case Combinator::Child:
        // One single element can stand to the left here, so no search is needed.
        return el.parent != kNone && from(sel, i - 1, el.parent, anchor);
      case Combinator::NextSibling:
        return el.prev != kNone && from(sel, i - 1, el.prev, anchor);
      case Combinator::Descendant:
        // Many ancestors may fit, and the nearest is not always the right one: for "a > b c" the
        // inner b may not be a child of a while an outer b is. So anyOf() tries each in turn.
        return anyOf(sel, i - 1, el.parent, anchor, false);
      case Combinator::SubsequentSibling:
        return anyOf(sel, i - 1, el.prev, anchor, true);
    }
    return false;
  }

  // Whether compound i (with what is left of it) matches y or one of its ancestors (or
  // preceding siblings). Each answer is kept for every element passed on the way, so that a
  // chain of descendant combinators costs each (compound, element) pair once.
  bool anyOf(const ComplexSelector::Impl& sel, std::size_t i, std::uint32_t y, std::uint32_t anchor,
             bool siblings) {
    // The lowest bit tells ancestors from preceding siblings: the same compound at the same
    // element may have a different answer for each.
    const std::uint32_t serial = sel.compounds[i].serial * 2 + (siblings ? 1 : 0);
    // Under a :has() anchor the answer depends on the anchor as well, which a dense array has no
    // slot for, so those go to the memo.
    std::uint8_t* const dense = anchor == kNone ? st_.denseMemo(serial) : nullptr;
    const auto keep = [&](std::uint32_t x, bool answer) {
      if (dense != nullptr) {
        dense[x] = answer ? 2 : 1;
      } else {
        st_.memo[{serial, x, anchor}] = answer;
      }
    };
    std::vector<std::uint32_t>& path = st_.passed;
    // from() can lead back into anyOf(), which pushes after this point and shrinks the vector to
    // where it found it. This call's part is reached by index because the vector may reallocate
    // meanwhile.
    const std::size_t start = path.size();
    bool result = false;
    while (y != kNone) {
      if (dense != nullptr) {
        // A known answer covers y and all that lies beyond it, so the walk can stop whichever way
        // it went.
        if (dense[y] != 0) {
          result = dense[y] == 2;
          break;
        }
      } else if (const bool* known = st_.memo.find({serial, y, anchor})) {
        result = *known;
        break;
      }
      if (from(sel, i, y, anchor)) {
        result = true;
        keep(y, true);
        break;
      }
      path.push_back(y);
      y = siblings ? st_.elements[y].prev : st_.elements[y].parent;
    }
    // None of the passed elements matched, so each shares the answer of the place where the walk
    // stopped, or false if it ran off the end. Asked from p in body > div > p with only body
    // matching, both p and div are kept as true.
    for (std::size_t k = start; k < path.size(); ++k) {
      keep(path[k], result);
    }
    path.resize(start);
    return result;
  }

  bool compound(const Compound& c, std::uint32_t e) {
    return std::all_of(c.simples.begin(), c.simples.end(),
                       [this, e](const Simple& s) { return simple(s, e); });
  }

  // Without an anchor even inside :has(): an inner list is answered for the element alone, so its
  // kept answers serve wherever it is asked again.
  bool anyIn(const SelectorList& list, std::uint32_t e) {
    return std::any_of(list.begin(), list.end(),
                       [this, e](const ComplexSelector& s) { return complex(*s.impl, e, kNone); });
  }

  // :is(:is(a, b), :is(c, d)) and the like: each list's answer for an element is worked out
  // once, so that nested lists cost their size, not the product of their widths.
  bool anyInKept(const Simple& s, std::uint32_t e) {
    // A list with no lists inside costs just its own length, so its answers are not kept.
    if (!s.deep) {
      return anyIn(*s.list, e);
    }
    // anyOf() can form an odd key as well, but no compound shares a serial with a list, so the two
    // cannot meet.
    const MemoKey key{s.serial * 2 + 1, e, kNone};
    if (const bool* known = st_.memo.find(key)) {
      return *known;
    }
    const bool result = anyIn(*s.list, e);
    // Stored by a fresh lookup after the recursion, since the inner calls may have added entries
    // of their own.
    st_.memo[key] = result;
    return result;
  }

  bool simple(const Simple& s, std::uint32_t e) {
    const GumboNode* n = node(e);
    switch (s.kind) {
      case Simple::Kind::Universal:
        return inNamespace(n, s.ns);
      case Simple::Kind::Tag:
        // The selector's name is in lower case while elementName() may return the page's own
        // spelling, so case has to be ignored.
        return inNamespace(n, s.ns) && nameIs(elementName(n), s.name);
      case Simple::Kind::Id: {
        const auto id = attributeValue(n, "id");
        // Case counts except in quirks mode, where "#Main" also finds the id "main".
        return id && equals(*id, s.name, st_.quirks);
      }
      case Simple::Kind::Class: {
        const auto classes = attributeValue(n, "class");
        return classes &&
               anyWord(*classes, [&](std::string_view w) { return equals(w, s.name, st_.quirks); });
      }
      case Simple::Kind::Attribute:
        return attribute(s, n);
      case Simple::Kind::PseudoElement:
        // So "p::before" matches p itself; hasPseudoElement() tells the caller that the rule is
        // for the part and not for p.
        return true;  // the element's own part of the selector
      case Simple::Kind::PseudoClass:
        return pseudoClass(s, e);
    }
    return false;
  }

  static bool attribute(const Simple& s, const GumboNode* n) {
    const bool ignoreCase =
        s.attrCase == AttrCase::Insensitive ||
        (s.attrCase == AttrCase::Default && isHtml(n) &&
         std::find(kCaseInsensitiveAttributes.begin(), kCaseInsensitiveAttributes.end(), s.name) !=
             kCaseInsensitiveAttributes.end());
    const GumboVector& attributes = n->v.element.attributes;
    // Goes on past a failed attribute, because with "*|" the same local name can occur in more
    // than one namespace.
    for (unsigned i = 0; i < attributes.length; ++i) {
      const auto* attr = static_cast<const GumboAttribute*>(attributes.data[i]);
      if (!gumbo_tree::attributeNameIs(attr->name, s.name)) {
        continue;
      }
      if (!attributeInNamespace(attr, s.ns)) {
        continue;
      }
      if (attributeValueMatches(s, attr->value, ignoreCase)) {
        return true;
      }
    }
    return false;
  }

  bool pseudoClass(const Simple& s, std::uint32_t e) {
    const GumboNode* n = node(e);
    const Element& el = st_.elements[e];
    switch (s.pseudo) {
      case Pseudo::Root:
      case Pseudo::Scope:
        // The look at the node's own parent matters when the matcher was built on something other
        // than the document: the outermost elements there have no parent number either, yet they
        // are not the root.
        return el.parent == kNone && n->parent != nullptr && n->parent->type == GUMBO_NODE_DOCUMENT;
      case Pseudo::Empty:
        return empty(n);
      case Pseudo::FirstChild:
        return el.position == 1;
      case Pseudo::LastChild:
        return el.fromEnd == 1;
      case Pseudo::OnlyChild:
        return el.position == 1 && el.fromEnd == 1;
      case Pseudo::NthChild:
      case Pseudo::NthLastChild: {
        const bool last = s.pseudo == Pseudo::NthLastChild;
        if (!s.list) {
          return nthMatches(s.a, s.b, last ? el.fromEnd : el.position);
        }
        const auto [position, fromEnd] = nthOf(s, e);
        // 0 means that S does not match the element. Without this test 2n would accept it, since 0
        // is a multiple of 2.
        return position != 0 && nthMatches(s.a, s.b, last ? fromEnd : position);
      }
      case Pseudo::FirstOfType:
        return ofType(e).first == 1;
      case Pseudo::LastOfType:
        return ofType(e).second == 1;
      case Pseudo::OnlyOfType:
        return ofType(e) == std::pair<std::uint32_t, std::uint32_t>{1, 1};
      case Pseudo::NthOfType:
        return nthMatches(s.a, s.b, ofType(e).first);
      case Pseudo::NthLastOfType:
        return nthMatches(s.a, s.b, ofType(e).second);
      case Pseudo::Not:
        return !anyInKept(s, e);
      case Pseudo::Is:
      case Pseudo::Where:
        return anyInKept(s, e);
      case Pseudo::Has:
        return has(s, e);
      case Pseudo::Lang:
        return languageMatches(languageOf(e), s.name);
      case Pseudo::Dir:
        return direction(e) == s.name;
      case Pseudo::AnyLink:
        if (isHtml(n, GUMBO_TAG_A) || isHtml(n, GUMBO_TAG_AREA)) {
          return gumbo_tree::hasAttribute(n, "href");
        }
        // SVG's a links with href or xlink:href.
        return n->v.element.tag_namespace == GUMBO_NAMESPACE_SVG && nameIs(elementName(n), "a") &&
               gumbo_tree::hasAttribute(n, "href");
      case Pseudo::Checked:
        return isChecked(e);
      case Pseudo::Disabled:
        return formControl(n) && disabled(e);
      case Pseudo::Enabled:
        // Not the plain opposite of :disabled: an element that is no form control matches neither.
        return formControl(n) && !disabled(e);
      case Pseudo::Defined:
        return defined(n);
      case Pseudo::Required:
        return required(n);
      case Pseudo::Optional:
        return (isHtml(n, GUMBO_TAG_INPUT) || isHtml(n, GUMBO_TAG_SELECT) ||
                isHtml(n, GUMBO_TAG_TEXTAREA) || isHtml(n, GUMBO_TAG_BUTTON)) &&
               !required(n);
      case Pseudo::Default:
        return isDefault(e);
      case Pseudo::Valid:
      case Pseudo::Invalid:
        // An element that validity does not apply to yields no value, which equals neither true
        // nor false, so it matches neither :valid nor :invalid.
        return validity(e) == std::optional<bool>(s.pseudo == Pseudo::Valid);
      case Pseudo::Open:
        return (isHtml(n, GUMBO_TAG_DETAILS) || (isHtml(n) && nameIs(elementName(n), "dialog"))) &&
               gumbo_tree::hasAttribute(n, "open");
      case Pseudo::ReadWrite:
        return readWrite(e);
      case Pseudo::ReadOnly:
        // SVG and MathML elements match neither :read-only nor, unless they sit in editable HTML,
        // :read-write.
        return isHtml(n) && !readWrite(e);
      case Pseudo::PlaceholderShown:
        return placeholderShown(n);
      case Pseudo::Element:
        return n == s.node;
      case Pseudo::Never:
        return false;
    }
    return false;
  }

  // A child that is neither an element nor text with at least one character does not count, so a
  // comment leaves its parent empty.
  static bool empty(const GumboNode* n) {
    const GumboVector& children = childNodes(n);
    for (unsigned i = 0; i < children.length; ++i) {
      const GumboNode* child = childAt(children, i);
      if (isElement(child)) {
        return false;
      }
      if (gumbo_tree::isText(child) && child->v.text.text != nullptr &&
          child->v.text.text[0] != '\0') {
        return false;
      }
    }
    return true;
  }

  // The element's position among its siblings that match S, from the start and from the end;
  // 0 when it does not match S. Worked out for all the siblings at once.
  std::pair<std::uint32_t, std::uint32_t> nthOf(const Simple& s, std::uint32_t e) {
    if (const auto* known = st_.nthOf.find({s.serial, e, kNone})) {
      return *known;
    }
    // Goes back to the first sibling, since a position depends on the whole row; later questions
    // about its other elements are then lookups.
    std::uint32_t first = e;
    while (st_.elements[first].prev != kNone) {
      first = st_.elements[first].prev;
    }
    std::vector<std::uint32_t> matching;
    for (std::uint32_t x = first; x != kNone; x = st_.elements[x].next) {
      if (anyIn(*s.list, x)) {
        matching.push_back(x);
      } else {
        st_.nthOf[{s.serial, x, kNone}] = {0, 0};
      }
    }
    const auto count = static_cast<std::uint32_t>(matching.size());
    for (std::uint32_t k = 0; k < count; ++k) {
      // Of three matching siblings the first gets {1, 3}, the second {2, 2} and the third {3, 1}.
      st_.nthOf[{s.serial, matching[k], kNone}] = {k + 1, count - k};
    }
    // e is in the row, so one of the loops above has just written its entry.
    return st_.nthOf[{s.serial, e, kNone}];
  }

  std::pair<std::uint32_t, std::uint32_t> ofType(std::uint32_t e) {
    Element& el = st_.elements[e];
    // Positions start at 1, so 0 can mark a row not yet worked out; one call fills in all
    // siblings.
    if (el.typePosition == 0) {
      std::uint32_t first = e;
      while (st_.elements[first].prev != kNone) {
        first = st_.elements[first].prev;
      }
      std::unordered_map<std::string, std::uint32_t> seen;
      const auto typeOf = [this](std::uint32_t x) {
        const GumboNode* n = node(x);
        // Name and namespace together make the type, so an SVG a and an HTML a are counted apart.
        return asciiLowered(elementName(n)) + '|' +
               static_cast<char>('0' + n->v.element.tag_namespace);
      };
      std::uint32_t last = first;
      for (std::uint32_t x = first; x != kNone; x = st_.elements[x].next) {
        // A new type starts at 0 in the map, so its first element gets 1. For the siblings p, div,
        // p the positions are 1, 1, 2, and the pass from the other end gives 2, 1, 1.
        st_.elements[x].typePosition = ++seen[typeOf(x)];
        last = x;
      }
      seen.clear();
      for (std::uint32_t x = last; x != kNone; x = st_.elements[x].prev) {
        st_.elements[x].typeFromEnd = ++seen[typeOf(x)];
      }
    }
    return {el.typePosition, el.typeFromEnd};
  }

  bool has(const Simple& s, std::uint32_t e) {
    // Answers are kept for each anchor element, so a :has() on the left of a combinator costs one
    // search per element however often it is asked.
    const MemoKey key{s.serial * 2, e, kNone};
    if (const bool* known = st_.memo.find(key)) {
      return *known;
    }
    bool result = false;
    for (const ComplexSelector& r : *s.list) {
      if (relative(*r.impl, e)) {
        result = true;
        break;
      }
    }
    st_.memo[key] = result;
    return result;
  }

  // Whether r, one argument of :has(), matches some element around the anchor. A single compound
  // tests just the elements its combinator can reach; a longer argument scans every place its last
  // compound can be and lets complex() check the chain back to the anchor.
  bool relative(const ComplexSelector::Impl& r, std::uint32_t anchor) {
    const Element& a = st_.elements[anchor];
    const Combinator first = r.compounds.front().combinator;
    if (r.compounds.size() == 1) {
      const Compound& c = r.compounds.front();
      switch (first) {
        case Combinator::Descendant:
          return hasDescendant(c, anchor);
        case Combinator::Child:
        case Combinator::SubsequentSibling:
          // An element's first child has the next number after it. Without children, anchor + 1 is
          // already a.end and the loop does not run.
          for (std::uint32_t x = first == Combinator::Child ? anchor + 1 : a.next;
               x != kNone && x < (first == Combinator::Child ? a.end : kNone);
               x = st_.elements[x].next) {
            ++st_.scanned;
            if (compound(c, x)) {
              return true;
            }
          }
          return false;
        case Combinator::NextSibling:
          return a.next != kNone && compound(c, a.next);
      }
    }
    // The last compound may sit at any depth: in :has(> a b) the a is a child of the anchor but
    // the b is somewhere below that.
    std::uint32_t begin = anchor + 1;
    std::uint32_t end = a.end;
    if (first == Combinator::NextSibling || first == Combinator::SubsequentSibling) {
      // After "+" or "~" the match is a later sibling or lies below one, so the range runs from
      // the end of the anchor's subtree to the end of its parent's.
      begin = a.end;
      end = a.parent == kNone ? static_cast<std::uint32_t>(st_.elements.size())
                              : st_.elements[a.parent].end;
    }
    for (std::uint32_t x = begin; x < end; ++x) {
      ++st_.scanned;
      if (complex(r, x, anchor)) {
        return true;
      }
    }
    return false;
  }

  // :has(C): whether an element below e matches compound C. What one scan learns (a range
  // without a match, the ancestors of one) answers the scans of the elements around it, so
  // that each element is scanned once per compound however the questions come.
  bool hasDescendant(const Compound& c, std::uint32_t e) {
    // The anchor slot holds a marker, because anyOf() uses the same doubled serial with real
    // anchors or kNone for a different question.
    const auto key = [&c](std::uint32_t x) { return MemoKey{c.serial * 2, x, kDescendantMemo}; };
    if (const bool* known = st_.memo.find(key(e))) {
      return *known;
    }
    // Held through the compound() calls below, which can add entries for other compounds;
    // references into an unordered_map survive that.
    std::map<std::uint32_t, std::uint32_t>& clean = st_.clean[c.serial];
    // The end of the clean range that holds x, or x when none does.
    const auto cleanFrom = [&clean](std::uint32_t x) {
      // Finds the first range that starts after x, so just the one before it can hold x. With
      // ranges 2 to 5 and 8 to 9, x = 3 gives 5 and x = 6 gives 6.
      auto range = clean.upper_bound(x);
      if (range == clean.begin()) return x;
      --range;
      return range->second > x ? range->second : x;
    };
    const std::uint32_t end = st_.elements[e].end;
    std::uint32_t x = e + 1;
    std::uint32_t found = kNone;
    while (x < end) {
      if (const std::uint32_t past = cleanFrom(x); past != x) {
        x = past;
        continue;
      }
      ++st_.scanned;
      if (compound(c, x)) {
        // x matches, but what is recorded is having a match below, which is true from its parent
        // upwards.
        found = parent(x);
        break;
      }
      if (const bool* below = st_.memo.find(key(x)); below != nullptr && *below) {
        // Here x does not match itself, but an earlier scan found a match below it, so x counts
        // too.
        found = x;
        break;
      }
      ++x;
    }
    // Everything from e + 1 up to where the scan stopped has no match, whether it succeeded or
    // not. A known range can reach past the subtree, hence the min.
    addClean(clean, e + 1, std::min(x, end));
    if (found == kNone) {
      // No entry is written for a failure: the whole subtree now lies in one recorded range, so
      // asking again takes a single jump.
      return false;
    }
    // Marks the way up to e and stops there; an ancestor asked later finds e's entry or the match
    // itself.
    for (std::uint32_t y = found; y != kNone && y >= e; y = parent(y)) {
      st_.memo[key(y)] = true;
      if (y == e) {
        break;
      }
    }
    return true;
  }

  // Keeps the ranges apart and merges those that overlap or touch, which is why cleanFrom needs to
  // look at just one. Adding 5 to 8 to a range 2 to 5 leaves 2 to 8.
  static void addClean(std::map<std::uint32_t, std::uint32_t>& clean, std::uint32_t begin,
                       std::uint32_t end) {
    if (begin >= end) {
      return;
    }
    auto range = clean.lower_bound(begin);
    if (range != clean.begin() && std::prev(range)->second >= begin) {
      --range;
      begin = range->first;
    }
    // Swallows each range that starts within the new one or right at its end; its end may lie
    // further on and then stretches the new one.
    while (range != clean.end() && range->first <= end) {
      end = std::max(end, range->second);
      range = clean.erase(range);
    }
    clean.emplace(begin, end);
  }

  std::string_view languageOf(std::uint32_t e) {
    if (st_.languageFrom.empty()) {
      st_.languageFrom.assign(st_.elements.size(), kDescendantMemo);  // not worked out
    }
    const auto own = [this](std::uint32_t x) -> const GumboAttribute* {
      const GumboVector& attributes = node(x)->v.element.attributes;
      const GumboAttribute* plain = nullptr;
      for (unsigned i = 0; i < attributes.length; ++i) {
        const auto* attr = static_cast<const GumboAttribute*>(attributes.data[i]);
        if (!gumbo_tree::attributeNameIs(attr->name, "lang")) {
          continue;
        }
        if (attr->attr_namespace == GUMBO_ATTR_NAMESPACE_XML) {
          return attr;  // xml:lang wins over lang
        }
        if (attr->attr_namespace == GUMBO_ATTR_NAMESPACE_NONE) {
          plain = attr;
        }
      }
      return plain;
    };
    std::vector<std::uint32_t> path;
    std::uint32_t source = kNone;
    // Climbs to the nearest element with a language of its own or with an answer already kept; all
    // elements passed then get the same source.
    for (std::uint32_t x = e; x != kNone; x = parent(x)) {
      if (st_.languageFrom[x] != kDescendantMemo) {
        source = st_.languageFrom[x];
        break;
      }
      // An empty lang attribute counts as found and ends the climb, so it shuts out an outer
      // language.
      if (own(x) != nullptr) {
        source = x;
        st_.languageFrom[x] = x;
        break;
      }
      path.push_back(x);
    }
    for (const std::uint32_t p : path) {
      st_.languageFrom[p] = source;
    }
    // An empty view, which languageMatches refuses for every range.
    if (source == kNone) {
      return {};
    }
    return own(source)->value;
  }

  std::string direction(std::uint32_t e) {
    // The nearest HTML element with a recognized dir value decides, e itself first. An
    // unrecognized value is passed over as if it were absent.
    for (std::uint32_t x = e; x != kNone; x = parent(x)) {
      const GumboNode* n = node(x);
      if (!isHtml(n)) {
        continue;
      }
      const auto dir = attributeValue(n, "dir");
      if (dir && equalsIgnoringAsciiCase(*dir, "rtl")) {
        return "rtl";
      }
      if (dir && (equalsIgnoringAsciiCase(*dir, "ltr") || equalsIgnoringAsciiCase(*dir, "auto"))) {
        return "ltr";  // "auto" would need the text's first strong letter
      }
    }
    return "ltr";
  }

  std::uint32_t formOf(std::uint32_t e) {
    // Starts at the parent, so a form is not counted as its own.
    for (std::uint32_t x = parent(e); x != kNone; x = parent(x)) {
      if (isHtml(node(x), GUMBO_TAG_FORM)) {
        return x;
      }
    }
    return kNone;
  }

  static bool inputTypeIs(const GumboNode* n, std::string_view type) {
    return isHtml(n, GUMBO_TAG_INPUT) && gumbo_tree::attributeIs(n, "type", type);
  }

  // Checkedness as the parser leaves it: the last checked radio of a group wins; a select's
  // last selected option, or without one its first enabled option when it shows one line.
  bool isChecked(std::uint32_t e) {
    // Worked out for all elements on the first question, because a radio depends on its group and
    // an option on the rest of its select.
    if (st_.checked.empty()) {
      workOutChecked();
    }
    return st_.checked[e] != 0;
  }

  void workOutChecked() {
    const std::size_t n = st_.elements.size();
    st_.checked.assign(n, 0);
    std::unordered_map<std::string, std::uint32_t> radios;
    for (std::uint32_t i = 0; i < n; ++i) {
      const GumboNode* x = node(i);
      if (inputTypeIs(x, "checkbox") && gumbo_tree::hasAttribute(x, "checked")) {
        st_.checked[i] = 1;
      } else if (inputTypeIs(x, "radio") && gumbo_tree::hasAttribute(x, "checked")) {
        const std::string_view name = attributeValue(x, "name").value_or("");
        // A radio without a name is in no group, so each one keeps its own state.
        if (name.empty()) {
          st_.checked[i] = 1;
        } else {
          // The group is the form's number and the name. The number holds no space, so the two
          // parts cannot run together, and radios outside forms share the number of kNone. A later
          // checked radio replaces an earlier one.
          radios[std::to_string(formOf(i)) + ' ' + std::string(name)] = i;
        }
      } else if (isHtml(x, GUMBO_TAG_OPTION)) {
        // A first value from the attribute alone; workOutSelect() corrects it for a select with a
        // single choice.
        st_.checked[i] = gumbo_tree::hasAttribute(x, "selected") ? 1 : 0;
      }
    }
    for (const auto& [group, radio] : radios) {
      st_.checked[radio] = 1;
    }
    // Needs a pass of its own: options come after their select in tree order, so the loop above
    // would overwrite what is decided here.
    for (std::uint32_t i = 0; i < n; ++i) {
      if (isHtml(node(i), GUMBO_TAG_SELECT)) {
        workOutSelect(i);
      }
    }
  }

  void workOutSelect(std::uint32_t select) {
    std::vector<std::uint32_t> options;
    const Element& s = st_.elements[select];
    // Steps over the select's children, starting with the next number. With no children that is
    // already s.end, and after the last child next is kNone, which is larger.
    for (std::uint32_t x = select + 1; x < s.end; x = st_.elements[x].next) {
      const GumboNode* child = node(x);
      if (isHtml(child, GUMBO_TAG_OPTION)) {
        options.push_back(x);
      } else if (isHtml(child, GUMBO_TAG_OPTGROUP)) {
        for (std::uint32_t y = x + 1; y < st_.elements[x].end; y = st_.elements[y].next) {
          if (isHtml(node(y), GUMBO_TAG_OPTION)) {
            options.push_back(y);
          }
        }
      }
    }
    const GumboNode* sn = node(select);
    if (gumbo_tree::hasAttribute(sn, "multiple")) {
      return;  // each option as its own attribute says
    }
    std::uint32_t chosen = kNone;
    for (const std::uint32_t o : options) {
      if (gumbo_tree::hasAttribute(node(o), "selected")) {
        // No break, so the last selected option wins.
        chosen = o;
      }
      st_.checked[o] = 0;
    }
    const auto size = attributeValue(sn, "size");
    // A missing or malformed size counts as one line, and so do 0 and 1. With size="4" and nothing
    // selected, no option is chosen.
    const bool oneLine = !size || !digitsOnly(*size) || parseDigits(*size) <= 1;
    if (chosen == kNone && oneLine) {
      // If all options are disabled, none is chosen.
      for (const std::uint32_t o : options) {
        if (!optionDisabled(o)) {
          chosen = o;
          break;
        }
      }
    }
    if (chosen != kNone) {
      st_.checked[chosen] = 1;
    }
  }

  bool optionDisabled(std::uint32_t o) {
    if (gumbo_tree::hasAttribute(node(o), "disabled")) {
      return true;
    }
    // A disabled optgroup reaches only its direct children.
    const std::uint32_t p = parent(o);
    return p != kNone && isHtml(node(p), GUMBO_TAG_OPTGROUP) &&
           gumbo_tree::hasAttribute(node(p), "disabled");
  }

  static bool formControl(const GumboNode* n) {
    if (!isHtml(n)) {
      return false;
    }
    // The HTML elements that :disabled and :enabled apply to; a disabled attribute on anything
    // else has no effect on either.
    switch (n->v.element.tag) {
      case GUMBO_TAG_BUTTON:
      case GUMBO_TAG_INPUT:
      case GUMBO_TAG_SELECT:
      case GUMBO_TAG_TEXTAREA:
      case GUMBO_TAG_OPTGROUP:
      case GUMBO_TAG_OPTION:
      case GUMBO_TAG_FIELDSET:
        return true;
      default:
        return false;
    }
  }

  bool disabled(std::uint32_t e) {
    const GumboNode* n = node(e);
    const bool own = gumbo_tree::hasAttribute(n, "disabled");
    switch (n->v.element.tag) {
      // Options and optgroups do not take over a fieldset's state; the other controls do, a
      // fieldset inside a fieldset among them.
      case GUMBO_TAG_OPTGROUP:
        return own;
      case GUMBO_TAG_OPTION:
        return optionDisabled(e);
      default:
        return own || insideDisabledFieldset(e);
    }
  }

  // Below a fieldset with a disabled attribute, and not inside that fieldset's first legend.
  bool insideDisabledFieldset(std::uint32_t e) {
    if (st_.fieldsetDisabled.empty()) {
      st_.fieldsetDisabled.assign(st_.elements.size(), -1);
    }
    std::vector<std::uint32_t> path;
    bool result = false;
    std::uint32_t x = e;
    for (; x != kNone; x = parent(x)) {
      if (st_.fieldsetDisabled[x] >= 0) {
        result = st_.fieldsetDisabled[x] != 0;
        break;
      }
      const std::uint32_t p = parent(x);
      // Looks at each step from child x to parent p, because x, the child that e is reached
      // through, tells whether e sits in p's first legend. If it does, the climb goes on, as a
      // fieldset further out may still disable e.
      if (p != kNone && isHtml(node(p), GUMBO_TAG_FIELDSET) &&
          gumbo_tree::hasAttribute(node(p), "disabled") && !firstLegendOf(p, x)) {
        result = true;
        path.push_back(x);
        break;
      }
      path.push_back(x);
    }
    for (const std::uint32_t y : path) {
      // Holds for every element of the path, since a climb from any of them goes through the same
      // steps above it.
      st_.fieldsetDisabled[y] = result ? 1 : 0;
    }
    return result;
  }

  bool firstLegendOf(std::uint32_t fieldset, std::uint32_t child) {
    for (std::uint32_t x = fieldset + 1; x != kNone && x < st_.elements[fieldset].end;
         x = st_.elements[x].next) {
      if (isHtml(node(x), GUMBO_TAG_LEGEND)) {
        // Stops at the first legend whatever the answer, so a control in a second legend is still
        // disabled.
        return x == child;
      }
    }
    return false;
  }

  static bool defined(const GumboNode* n) {
    if (!isHtml(n) || n->v.element.tag != GUMBO_TAG_UNKNOWN) {
      return true;
    }
    const std::string name = asciiLowered(elementName(n));
    // Needs a first letter from a to z and a dash: "my-tag" counts as custom and so not defined,
    // while an unknown "foo" is treated as defined.
    const bool custom = !name.empty() && name[0] >= 'a' && name[0] <= 'z' &&
                        name.find('-') != std::string::npos &&
                        std::find(kReservedCustomNames.begin(), kReservedCustomNames.end(), name) ==
                            kReservedCustomNames.end();
    return !custom;  // a custom element no script has defined
  }

  static bool textField(const GumboNode* n) {
    if (isHtml(n, GUMBO_TAG_TEXTAREA)) {
      return true;
    }
    if (!isHtml(n, GUMBO_TAG_INPUT)) {
      return false;
    }
    // No type, or one not in the list below, counts as a text field, so "date", "number" and
    // misspelt types do as well.
    const std::string_view type = attributeValue(n, "type").value_or("text");
    for (const std::string_view other : {"hidden", "range", "color", "checkbox", "radio", "file",
                                         "submit", "image", "reset", "button"}) {
      if (equalsIgnoringAsciiCase(type, other)) {
        return false;
      }
    }
    return true;
  }

  bool readWrite(std::uint32_t e) {
    const GumboNode* n = node(e);
    // Settled here for text fields; contenteditable around them plays no part.
    if (textField(n)) {
      return !gumbo_tree::hasAttribute(n, "readonly") && !disabled(e);
    }
    for (std::uint32_t x = e; x != kNone; x = parent(x)) {
      const auto editable = attributeValue(node(x), "contenteditable");
      if (!editable || !isHtml(node(x))) {
        continue;
      }
      // An empty contenteditable means true. A value that is none of the known ones decides
      // nothing, and the climb goes on.
      if (editable->empty() || equalsIgnoringAsciiCase(*editable, "true") ||
          equalsIgnoringAsciiCase(*editable, "plaintext-only")) {
        return true;
      }
      if (equalsIgnoringAsciiCase(*editable, "false")) {
        return false;
      }
    }
    return false;
  }

  static bool noneOfTypes(const GumboNode* n, std::initializer_list<std::string_view> types) {
    // A missing type reads as "text". For a button without a type neither "button" nor "reset"
    // fits, so submitButton() takes it for a submit button.
    const std::string_view type = attributeValue(n, "type").value_or("text");
    return std::none_of(types.begin(), types.end(),
                        [type](std::string_view t) { return equalsIgnoringAsciiCase(type, t); });
  }

  static bool required(const GumboNode* n) {
    if (!gumbo_tree::hasAttribute(n, "required")) {
      return false;
    }
    if (isHtml(n, GUMBO_TAG_SELECT) || isHtml(n, GUMBO_TAG_TEXTAREA)) {
      return true;
    }
    // On these types the attribute has no effect, so such an input matches :optional even with
    // required written on it.
    return isHtml(n, GUMBO_TAG_INPUT) &&
           noneOfTypes(n, {"hidden", "range", "color", "submit", "image", "reset", "button"});
  }

  static bool submitButton(const GumboNode* n) {
    if (isHtml(n, GUMBO_TAG_BUTTON)) {
      return noneOfTypes(n, {"button", "reset"});
    }
    return inputTypeIs(n, "submit") || inputTypeIs(n, "image");
  }

  // Checked by default, selected by default, or its form's first submit button.
  bool isDefault(std::uint32_t e) {
    const GumboNode* n = node(e);
    if (inputTypeIs(n, "checkbox") || inputTypeIs(n, "radio")) {
      // Reads the attribute and not isChecked(): of two radios in a group marked checked both are
      // default, though only the later one is checked.
      return gumbo_tree::hasAttribute(n, "checked");
    }
    if (isHtml(n, GUMBO_TAG_OPTION)) {
      return gumbo_tree::hasAttribute(n, "selected");
    }
    if (!submitButton(n)) {
      return false;
    }
    const std::uint32_t form = formOf(e);
    if (form == kNone) {
      return false;
    }
    // An earlier submit button of the same form has a number between the form's and e's, so no
    // other part of the page needs a look.
    for (std::uint32_t x = form + 1; x < e; ++x) {
      if (submitButton(node(x)) && formOf(x) == form) {
        return false;
      }
    }
    return true;
  }

  // A control the form's constraint validation looks at.
  bool candidate(std::uint32_t e) {
    const GumboNode* n = node(e);
    const bool input = isHtml(n, GUMBO_TAG_INPUT);
    // Each branch says what is left out: inputs of three types, and among other elements all but
    // select, textarea and submit buttons.
    if (input ? !noneOfTypes(n, {"hidden", "reset", "button"})
              : !(isHtml(n, GUMBO_TAG_SELECT) || isHtml(n, GUMBO_TAG_TEXTAREA) ||
                  (isHtml(n, GUMBO_TAG_BUTTON) && submitButton(n)))) {
      return false;
    }
    // Disabled and read-only controls take no part in validation, so they match neither :valid nor
    // :invalid.
    if (disabled(e) || ((textField(n) || isHtml(n, GUMBO_TAG_TEXTAREA)) &&
                        gumbo_tree::hasAttribute(n, "readonly"))) {
      return false;
    }
    // Nor does a control anywhere inside a datalist.
    for (std::uint32_t x = parent(e); x != kNone; x = parent(x)) {
      if (isHtml(node(x), GUMBO_TAG_DATALIST)) {
        return false;
      }
    }
    return true;
  }

  // A required control without a value: the one failed constraint a static page can show.
  bool valueMissing(std::uint32_t e) {
    const GumboNode* n = node(e);
    if (!required(n)) {
      return false;
    }
    if (isHtml(n, GUMBO_TAG_TEXTAREA)) {
      // Its content is its value, so any child node at all counts as filled.
      return childNodes(n).length == 0;
    }
    if (isHtml(n, GUMBO_TAG_SELECT)) {
      for (std::uint32_t x = e + 1; x < st_.elements[e].end; ++x) {
        if (isHtml(node(x), GUMBO_TAG_OPTION) && isChecked(x)) {
          // The first checked option decides. One without a value attribute counts as filled,
          // which the non-empty "x" sees to.
          return attributeValue(node(x), "value").value_or("x").empty();
        }
      }
      // Nothing is chosen, as in a list of several lines without a selected option.
      return true;
    }
    if (inputTypeIs(n, "checkbox") || inputTypeIs(n, "radio")) {
      return !isChecked(e);
    }
    if (inputTypeIs(n, "file")) {
      // Markup cannot give a file field a value, so a required one is empty on a page nobody has
      // used.
      return true;
    }
    return attributeValue(n, "value").value_or("").empty();
  }

  // Whether the element is valid; nothing when validity does not apply to it.
  std::optional<bool> validity(std::uint32_t e) {
    const GumboNode* n = node(e);
    if (isHtml(n, GUMBO_TAG_FORM) || isHtml(n, GUMBO_TAG_FIELDSET)) {
      // One failing control anywhere below makes the form or fieldset invalid; without any control
      // it is valid.
      for (std::uint32_t x = e + 1; x < st_.elements[e].end; ++x) {
        if (candidate(x) && valueMissing(x)) {
          return false;
        }
      }
      return true;
    }
    if (!candidate(e)) {
      return std::nullopt;
    }
    return !valueMissing(e);
  }

  static bool placeholderShown(const GumboNode* n) {
    if (!textField(n)) {
      return false;
    }
    const auto placeholder = attributeValue(n, "placeholder");
    // An empty placeholder has nothing to show, so it does not match even when the field is empty.
    if (!placeholder || placeholder->empty()) {
      return false;
    }
    if (isHtml(n, GUMBO_TAG_INPUT)) {
      return attributeValue(n, "value").value_or("").empty();
    }
    return childNodes(n).length == 0;
  }

  // A Matching is made anew for each call of matches(), so whatever is to be kept between calls
  // has to live in the state.
  State& st_;
};

}  // namespace

std::vector<OutlinedElement> outlineElements(const GumboInternalNode* document) {
  std::vector<OutlinedElement> elements;
  if (document == nullptr) {
    return elements;
  }
  gumbo_tree::walk(
      document, OutlinedElement::kNoParent,
      [&](const GumboNode* child, std::uint32_t parent) -> std::optional<std::uint32_t> {
        // Text, comments and the like get no number and no entry.
        if (!isElement(child)) {
          return std::nullopt;
        }
        elements.push_back({child, parent});
        // The number of the element just added; its children receive it as their parent.
        return static_cast<std::uint32_t>(elements.size() - 1);
      },
      [](std::uint32_t, std::uint32_t) {});
  return elements;
}

SelectorMatcher::SelectorMatcher(const GumboInternalNode* document)
    : SelectorMatcher(document, outlineElements(document)) {}

// Takes an outline made earlier from the same document, which saves a second walk of the tree. It
// must be complete and in tree order, as the element numbers and subtree ranges come from it.
SelectorMatcher::SelectorMatcher(const GumboInternalNode* document,
                                 std::vector<OutlinedElement> elements)
    : state_(std::make_unique<State>(document, std::move(elements))) {}

// Defaulted at this point because State is a complete type here.
SelectorMatcher::~SelectorMatcher() = default;

std::optional<std::uint32_t> SelectorMatcher::elementNumber(const GumboInternalNode* element) {
  // The cascade tries every candidate selector on one element before the next: the element's
  // number is looked up once for all of them.
  if (element != state_->lastNode) {
    // The readers ask in tree order, mostly for an element a few after the last one or a few
    // before it (the cells of a row, the next row): those are looked for there first.
    constexpr std::uint32_t kNear = 8;
    if (state_->lastNode != nullptr) {
      const std::uint32_t last = state_->lastIndex;
      // Tested first because the unsigned subtraction would wrap near the start. For last = 20 the
      // search covers 12 to 28.
      const std::uint32_t from = last > kNear ? last - kNear : 0;
      // Widened to size_t for the sum, then capped at the number of elements.
      const auto to = static_cast<std::uint32_t>(
          std::min<std::size_t>(std::size_t{last} + kNear + 1, state_->elements.size()));
      for (std::uint32_t i = from; i < to; ++i) {
        if (state_->elements[i].node == element) {
          state_->lastNode = element;
          state_->lastIndex = i;
          return i;
        }
      }
    }
    const std::uint32_t* found = state_->index.find(element);
    if (found == nullptr) {
      // The node is not in the outline. lastNode and lastIndex are left alone, since the two must
      // keep naming the same element.
      return std::nullopt;
    }
    state_->lastNode = element;
    state_->lastIndex = *found;
  }
  return state_->lastIndex;
}

bool SelectorMatcher::matches(const ComplexSelector& selector, const GumboInternalNode* element) {
  // A selector without compounds has to be turned away here, because complex() starts at
  // compounds.size() - 1.
  if (element == nullptr || !isElement(element) || selector.impl->compounds.empty()) {
    return false;
  }
  const auto number = elementNumber(element);
  return number && Matching<State>(*state_).complex(*selector.impl, *number, kNone);
}

std::size_t SelectorMatcher::elementCount() const noexcept { return state_->elements.size(); }

// A running total over the matcher's life; it counts the elements tried in :has() scans and no
// other tests.
std::uint64_t SelectorMatcher::scanned() const noexcept { return state_->scanned; }

}  // namespace varnel::css
