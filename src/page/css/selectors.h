// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Selectors Level 4 as a static page can match them: parsed from a rule's prelude, matched
// against the elements of a gumbo tree.

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "page/css/tokenizer.h"

struct GumboInternalNode;

namespace varnel::css {

struct Specificity {
  std::uint32_t ids = 0;
  std::uint32_t classes = 0;  // classes, attributes, pseudo-classes
  std::uint32_t types = 0;    // type selectors, pseudo-elements
  auto operator<=>(const Specificity&) const = default;
};

// What a sheet's selectors may cost; a selector list over them is dropped as invalid, as one
// the reader does not understand.
struct SelectorLimits {
  std::size_t compoundsPerSelector = 64;
  std::size_t simplesPerCompound = 64;
  std::size_t nesting = 32;  // :is/:not/:where/:has/:nth-child(of S) inside each other
  std::size_t selectorsPerList = 1024;
};

class ComplexSelector;

// One selector of a list: a chain of compound selectors joined by combinators.
class ComplexSelector {
 public:
  ComplexSelector();
  ~ComplexSelector();
  ComplexSelector(ComplexSelector&&) noexcept;
  ComplexSelector& operator=(ComplexSelector&&) noexcept;

  Specificity specificity() const noexcept;
  // A key of the rightmost compound that every matching element must have, for the rule
  // index: its id, else one of its classes, else its tag name (lower case), else nothing
  // (universal, or only pseudo-classes and attributes).
  enum class KeyKind : std::uint8_t { None, Id, Class, Tag };
  KeyKind keyKind() const noexcept;
  const std::string& key() const noexcept;
  // True when the selector has a pseudo-element (::before, ::after, ...): it styles no
  // element's own text and the cascade leaves it out.
  bool hasPseudoElement() const noexcept;
  // Its pseudo-element's name in lower case ("before", "after", "marker" for
  // "::before::marker"); empty without one.
  const std::string& pseudoElementName() const noexcept;

  struct Impl;
  std::unique_ptr<Impl> impl;
};

using SelectorList = std::vector<ComplexSelector>;

// A sheet's @namespace rules: its default namespace and its prefixes (case-sensitive), each
// naming a namespace by its URI.
struct Namespaces {
  std::optional<std::string> defaultUri;
  std::unordered_map<std::string, std::string> prefixes;
};

// How a rule's selectors relate to the parent list: nested in a style rule ("&" is
// :is(parent)), or in @scope ("&" is :where(:scope), and :scope matches the scope's roots).
enum class Relation : std::uint8_t { Nested, Scoped };

// Parses a selector list. For a nested style rule, parent is the enclosing rule's list: "&"
// stands for it, and a relative selector ("> a", "b") is taken as "& > a", "& b". Nothing
// when the list is invalid (any selector in it invalid, an unknown pseudo-class, over the
// limits, a prefix no @namespace declared): the whole rule is then dropped, as browsers do.
// Under a default namespace, type selectors without a prefix and the compounds without a type
// selector (outside :is() and the like) match only elements in it.
std::optional<SelectorList> parseSelectorList(std::span<const Token> prelude,
                                              const SelectorLimits& limits,
                                              const SelectorList* parent = nullptr,
                                              const Namespaces* namespaces = nullptr,
                                              Relation relation = Relation::Nested);

// A list of one selector that matches the element alone: the implicit root of an @scope
// without a start.
SelectorList elementSelector(const GumboInternalNode* element);

// An element of a document in tree order, with its parent's place in the same order
// (kNoParent under the document itself): what the matcher needs of the tree, had in the one
// walk that also finds the document's sheets.
struct OutlinedElement {
  static constexpr std::uint32_t kNoParent = 0xFFFFFFFF;
  const GumboInternalNode* node;
  std::uint32_t parent;
};

// Every element of the document (a template's content and noscript's too) in tree order.
std::vector<OutlinedElement> outlineElements(const GumboInternalNode* document);

// Matches selectors against the elements of one document. Keeps what it learns (element
// indices among siblings, :has results, languages) so that matching a whole document stays
// linear in its size for the selectors a sheet may hold.
class SelectorMatcher {
 public:
  explicit SelectorMatcher(const GumboInternalNode* document);
  // The same with the document's elements outlined already (as outlineElements gives them).
  SelectorMatcher(const GumboInternalNode* document, std::vector<OutlinedElement> elements);
  ~SelectorMatcher();
  SelectorMatcher(const SelectorMatcher&) = delete;
  SelectorMatcher& operator=(const SelectorMatcher&) = delete;

  bool matches(const ComplexSelector& selector, const GumboInternalNode* element);
  // The elements of the document.
  std::size_t elementCount() const noexcept;
  // The element's number among them, in tree order; nothing for a node that is not one of
  // them (the matcher's and its caller's tables share the numbers).
  std::optional<std::uint32_t> elementNumber(const GumboInternalNode* element);
  // The elements that :has() has tried so far: the work one selector's match may hide,
  // which the caller counts against its bound along with the selectors it tries.
  std::uint64_t scanned() const noexcept;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace varnel::css
