// SPDX-License-Identifier: GPL-3.0-or-later
#include "page/css/document_style.h"

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <deque>
#include <limits>
#include <map>
#include <unordered_map>

#include "infra/text.h"
#include "page/css/declaration.h"
#include "page/css/media_query.h"
#include "page/css/rule_set.h"
#include "page/css/syntax.h"
#include "page/gumbo_tree.h"

namespace varnel::css {

namespace {

using gumbo_tree::findAttribute;
using gumbo_tree::isElement;

bool isAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// Whether the space-separated list holds the token, ignoring ASCII case.
bool hasToken(std::string_view list, std::string_view token) {
  std::size_t i = 0;
  while (i < list.size()) {
    while (i < list.size() && isAsciiSpace(list[i])) ++i;
    std::size_t j = i;
    while (j < list.size() && !isAsciiSpace(list[j])) ++j;
    if (j > i && equalsIgnoringAsciiCase(list.substr(i, j - i), token)) return true;
    i = j;
  }
  return false;
}

std::string_view attribute(const GumboNode* node, std::string_view name) {
  const GumboAttribute* a = findAttribute(node, name);
  return a == nullptr ? std::string_view() : std::string_view(a->value);
}

bool isCssType(const GumboNode* node) {
  const GumboAttribute* type = findAttribute(node, "type");
  return type == nullptr || type->value[0] == '\0' ||
         equalsIgnoringAsciiCase(type->value, "text/css");
}

bool isStyleElement(const GumboNode* node) {
  const GumboElement& e = node->v.element;
  return e.tag == GUMBO_TAG_STYLE &&
         (e.tag_namespace == GUMBO_NAMESPACE_HTML || e.tag_namespace == GUMBO_NAMESPACE_SVG);
}

std::string childText(const GumboNode* node) {
  std::string text;
  const GumboVector& children = node->v.element.children;
  for (unsigned i = 0; i < children.length; ++i) {
    const GumboNode* child = gumbo_tree::childAt(children, i);
    if (gumbo_tree::isText(child)) text += child->v.text.text;
  }
  return text;
}

// An element's tag name in lower case, as the rule index keys it.
std::string_view tagName(const GumboNode* node, std::string& scratch) {
  const GumboElement& e = node->v.element;
  if (e.tag != GUMBO_TAG_UNKNOWN) {
    if (e.tag_namespace == GUMBO_NAMESPACE_SVG) {
      // SVG's camel-case names: the normalized name is lower case already in gumbo.
      return gumbo_normalized_tagname(e.tag);
    }
    return gumbo_normalized_tagname(e.tag);
  }
  GumboStringPiece original = e.original_tag;
  gumbo_tag_from_original_text(&original);
  scratch.assign(original.data, original.length);
  for (char& c : scratch) c = asciiLower(c);
  return scratch;
}

constexpr std::array<std::string_view, 4> kInheritedToo = {"inherit", "unset", "revert",
                                                           "revert-layer"};

// Where a declaration stands in the cascade; the greater wins.
struct Priority {
  std::uint8_t level;  // bit 1: important, bit 0: in a style attribute
  std::uint32_t layer;
  Specificity specificity;
  // @scope's proximity: the fewer generations between the root and the element, the greater;
  // 0 outside @scope, which is the farthest.
  std::uint32_t nearness;
  std::uint32_t rule;
  std::uint32_t index;
  auto operator<=>(const Priority&) const = default;
  // The part revert-layer rolls back past.
  bool sameLayer(const Priority& o) const { return level == o.level && layer == o.layer; }
};

struct Entry {
  Priority priority;
  const Declaration* declaration;
};

// Computed custom properties by name (names live in the rule set); a child that declares
// none shares its parent's map, one that does copies the pointers, not the values.
using CustomMap = std::map<std::string_view, std::shared_ptr<const std::string>>;

struct Computed {
  std::array<std::optional<std::string_view>, kPropertyCount> values;
  std::shared_ptr<const CustomMap> custom;
};

// Most elements of a page come out of the cascade alike: each distinct result is kept once.
// Two results are the same when they hold the same views (the same text at the same place).
struct SameComputed {
  static bool same(const std::optional<std::string_view>& a,
                   const std::optional<std::string_view>& b) {
    return a.has_value() == b.has_value() &&
           (!a || (a->data() == b->data() && a->size() == b->size()));
  }
  bool operator()(const Computed& a, const Computed& b) const {
    for (std::size_t p = 0; p < kPropertyCount; ++p) {
      if (!same(a.values[p], b.values[p])) return false;
    }
    return a.custom == b.custom;
  }
  std::size_t operator()(const Computed& c) const {
    std::uint64_t h = reinterpret_cast<std::uintptr_t>(c.custom.get());
    for (const auto& v : c.values) {
      const std::uint64_t part = v ? reinterpret_cast<std::uintptr_t>(v->data()) + v->size() : 1;
      h = (h ^ part) * 0x100000001B3ULL;
    }
    return static_cast<std::size_t>(h ^ (h >> 32));
  }
};

class DocumentStyle final : public AuthorStyle {
 public:
  DocumentStyle(const GumboNode* document, std::vector<OutlinedElement> elements,
                std::unique_ptr<RuleSet> rules, bool styleAttributes)
      : document_(document),
        rules_(std::move(rules)),
        styleAttributes_(styleAttributes),
        matcher_(document, std::move(elements)),
        resultOf_(matcher_.elementCount(), kUnknown) {}

  std::optional<std::string_view> valueOf(const GumboNode* element,
                                          Property property) const override {
    if (element == nullptr || !isElement(element)) return std::nullopt;
    return computed(element).values[static_cast<std::size_t>(property)];
  }

  Values valuesOf(const GumboNode* element) const override {
    if (element == nullptr || !isElement(element)) return {};
    return computed(element).values;
  }

  std::optional<std::string_view> pseudoValueOf(const GumboNode* element, PseudoElement pseudo,
                                                Property property) const override {
    const Target target = pseudo == PseudoElement::Before ? Target::Before : Target::After;
    if (element == nullptr || !isElement(element) || rules_->index(target).empty()) {
      return std::nullopt;
    }
    const auto key = std::make_pair(element, target);
    auto found = pseudoMemo_.find(key);
    if (found == pseudoMemo_.end()) {
      // var() in a pseudo-element's rules reads the element's custom properties.
      const CustomMap* custom =
          rules_->usesCustomProperties() ? computed(element).custom.get() : nullptr;
      collect(element, target);
      Computed result;
      winners(result.values, custom, true);
      found = pseudoMemo_.emplace(key, std::move(result)).first;
    }
    return found->second.values[static_cast<std::size_t>(property)];
  }

 private:
  struct PairHash {
    std::size_t operator()(const std::pair<const GumboNode*, Target>& k) const noexcept {
      return std::hash<const void*>{}(k.first) * 3 + static_cast<std::size_t>(k.second);
    }
  };

  // Where the element's result is kept: by its number in the document, or for a node the
  // matcher does not number (inside a template, say) by the node.
  std::uint32_t& resultSlot(const GumboNode* element) const {
    if (const auto number = matcher_.elementNumber(element)) return resultOf_[*number];
    return unnumbered_.try_emplace(element, kUnknown).first->second;
  }

  const Computed* known(const GumboNode* element) const {
    const std::uint32_t result = resultSlot(element);
    return result == kUnknown ? nullptr : &results_[result];
  }

  const Computed& computed(const GumboNode* element) const {
    // The rendered-text engine asks for one element's properties one after another.
    if (element == lastElement_) return *lastResult_;
    lastResult_ = &lookUp(element);
    lastElement_ = element;
    return *lastResult_;
  }

  const Computed& lookUp(const GumboNode* element) const {
    if (const Computed* found = known(element)) return *found;
    if (rules_->usesCustomProperties()) {
      // The custom properties inherit: the ancestors come first, from the top down.
      std::vector<const GumboNode*> chain;
      for (const GumboNode* n = element->parent; n != nullptr && isElement(n); n = n->parent) {
        if (known(n) != nullptr) break;
        chain.push_back(n);
      }
      for (auto it = chain.rbegin(); it != chain.rend(); ++it) compute(*it);
    }
    return compute(element);
  }

  const Computed& compute(const GumboNode* element) const {
    collect(element, Target::Element);
    Computed result;
    if (rules_->usesCustomProperties()) result.custom = customProperties(element);
    // content is the pseudo-elements' alone: an element's own is not asked for.
    winners(result.values, result.custom.get(), false);
    auto& display = result.values[static_cast<std::size_t>(Property::Display)];
    if (display && element->v.element.tag_namespace != GUMBO_NAMESPACE_MATHML) {
      // display: math computes to inline or block outside MathML, as Chromium gives it.
      if (*display == "math") display = "inline";
      if (*display == "block math") display = "block";
    }
    // Neighbours mostly come out alike: the last result kept is tried before the others.
    if (lastKept_ == kUnknown || !SameComputed()(result, results_[lastKept_])) {
      const auto [kept, added] =
          distinct_.try_emplace(result, static_cast<std::uint32_t>(results_.size()));
      if (added) results_.push_back(std::move(result));
      lastKept_ = kept->second;
    }
    resultSlot(element) = lastKept_;
    return results_[lastKept_];
  }

  // The declarations that apply to the element (or its pseudo-element), in cascade order,
  // into entries_.
  void collect(const GumboNode* element, Target target) const {
    const RuleSet::Index& index = rules_->index(target);
    entries_.clear();
    matched_.clear();
    const auto tryRefs = [&](const std::vector<RuleRef>* refs) {
      if (refs == nullptr) return;
      for (const RuleRef& ref : *refs) {
        if (++attempts_ + matcher_.scanned() > rules_->limits().matchAttempts) {
          throw SheetTooCostly("matching the selectors takes more than " +
                               std::to_string(rules_->limits().matchAttempts) + " tries");
        }
        const StyleRule& rule = rules_->rules()[ref.rule];
        const ComplexSelector& selector = (*rule.selectors)[ref.selector];
        if (matcher_.matches(selector, element)) {
          std::uint32_t nearness = 0;
          if (rule.scope) {
            const auto hops = scopeHops(*rule.scope, element);
            if (!hops) continue;
            nearness = std::numeric_limits<std::uint32_t>::max() - *hops;
          }
          matched_.push_back({ref.rule, selector.specificity(), nearness});
        }
      }
    };
    const bool quirks = rules_->quirks();
    const auto key = [&](std::string_view k) -> std::string_view {
      if (!quirks) return k;
      keyScratch_.assign(k);
      for (char& c : keyScratch_) c = asciiLower(c);
      return keyScratch_;
    };
    if (const std::string_view id = attribute(element, "id"); !id.empty()) {
      tryRefs(RuleSet::find(index.ids, key(id)));
    }
    const std::string_view classes = attribute(element, "class");
    for (std::size_t i = 0; i < classes.size();) {
      while (i < classes.size() && isAsciiSpace(classes[i])) ++i;
      std::size_t j = i;
      while (j < classes.size() && !isAsciiSpace(classes[j])) ++j;
      if (j > i) {
        const std::string_view name = classes.substr(i, j - i);
        // A class written twice must not bring its rules twice: the dedup below takes care.
        tryRefs(RuleSet::find(index.classes, key(name)));
      }
      i = j;
    }
    tryRefs(RuleSet::find(index.tags, tagName(element, tagScratch_)));
    tryRefs(&index.universal);
    // A rule matched through several of its selectors counts once, with the greatest
    // specificity among them.
    std::sort(matched_.begin(), matched_.end());
    for (std::size_t m = 0; m < matched_.size(); ++m) {
      if (m + 1 < matched_.size() && matched_[m + 1].rule == matched_[m].rule) continue;
      const Matched& found = matched_[m];
      const StyleRule& rule = rules_->rules()[found.rule];
      const std::uint32_t rank = rules_->layerRank(rule.layer);
      for (std::size_t d = 0; d < rule.declarations.size(); ++d) {
        const Declaration& declaration = rule.declarations[d];
        Priority priority = priorityOf(declaration, false, rank, found.specificity, found.rule, d);
        priority.nearness = found.nearness;
        entries_.push_back({priority, &declaration});
      }
    }
    if (styleAttributes_ && target == Target::Element) {
      if (const GumboAttribute* style = findAttribute(element, "style")) {
        auto& declarations = attributeDeclarations_[element];
        readStyleAttribute(style->value, *rules_, declarations);
        for (std::size_t d = 0; d < declarations.size(); ++d) {
          entries_.push_back({priorityOf(declarations[d], true, rules_->unlayeredRank(), {}, 0, d),
                              &declarations[d]});
        }
      }
    }
    std::sort(entries_.begin(), entries_.end(),
              [](const Entry& a, const Entry& b) { return a.priority < b.priority; });
  }

  // How many generations up from the element the nearest root of the scope is, with no limit
  // of it in between; nothing when no root has the element in scope. A limit counts for every
  // root above it; each (scope, element) is worked out once, so that a deep page costs its
  // size for each @scope, not its size times its depth.
  std::optional<std::uint32_t> scopeHops(const ScopeRule& scope, const GumboNode* element) const {
    const auto matchesAny = [this](const SelectorList& list, const GumboNode* node) {
      for (const ComplexSelector& s : list) {
        if (++attempts_ > rules_->limits().matchAttempts) {
          throw SheetTooCostly("matching the selectors takes more than " +
                               std::to_string(rules_->limits().matchAttempts) + " tries");
        }
        if (matcher_.matches(s, node)) return true;
      }
      return false;
    };
    std::vector<const GumboNode*> below;  // the elements passed on the way up
    std::optional<std::uint32_t> hops;
    for (const GumboNode* n = element; n != nullptr && isElement(n); n = n->parent) {
      const auto known = scopeMemo_.find({&scope, n});
      if (known != scopeMemo_.end()) {
        hops = known->second;
        break;
      }
      if (matchesAny(*scope.start, n)) {
        hops = 0;
        scopeMemo_.emplace(std::make_pair(&scope, n), hops);
        break;
      }
      if (scope.end && matchesAny(*scope.end, n)) {
        scopeMemo_.emplace(std::make_pair(&scope, n), std::nullopt);
        break;
      }
      below.push_back(n);
    }
    for (auto it = below.rbegin(); it != below.rend(); ++it) {
      if (hops) ++*hops;
      scopeMemo_.emplace(std::make_pair(&scope, *it), hops);
    }
    return hops;
  }

  Priority priorityOf(const Declaration& d, bool attached, std::uint32_t rank, Specificity s,
                      std::size_t rule, std::size_t index) const {
    Priority p;
    p.nearness = 0;
    p.level = static_cast<std::uint8_t>((d.important ? 2 : 0) | (attached ? 1 : 0));
    // Important declarations take the layers in reverse, the unlayered ones first.
    p.layer = d.important ? rules_->unlayeredRank() - rank : rank;
    p.specificity = s;
    p.rule = static_cast<std::uint32_t>(rule);
    p.index = static_cast<std::uint32_t>(index);
    return p;
  }

  // The winning value of a property among entries_.
  // Each property's winner among entries_, in one pass from the greatest down: for each, the
  // first declaration of it that is not rolled back by a revert-layer before it; "revert"
  // when the author's first layer is rolled back past, nothing when none declares it.
  void winners(std::array<std::optional<std::string_view>, kPropertyCount>& values,
               const CustomMap* custom, bool withContent) const {
    std::array<bool, kPropertyCount> decided{};
    std::array<const Priority*, kPropertyCount> rolledBack{};
    std::size_t open = kPropertyCount;
    if (!withContent) {
      decided[static_cast<std::size_t>(Property::Content)] = true;
      --open;
    }
    for (auto it = entries_.rbegin(); it != entries_.rend() && open > 0; ++it) {
      const Declaration& d = *it->declaration;
      if (d.grammar == Grammar::Custom) continue;
      const auto p = static_cast<std::size_t>(d.property);
      if (decided[p]) continue;
      if (rolledBack[p] != nullptr && it->priority.sameLayer(*rolledBack[p])) continue;
      std::optional<std::string_view> value = d.value;
      if (d.pending) value = substituted(d, custom);
      if (*value == "revert-layer") {
        rolledBack[p] = &it->priority;
        continue;
      }
      values[p] = value;
      decided[p] = true;
      --open;
    }
    for (std::size_t p = 0; p < kPropertyCount; ++p) {
      if (!decided[p] && rolledBack[p] != nullptr) values[p] = "revert";
    }
  }

  // A value with var() in it, read after substitution; "unset" when that fails (invalid at
  // computed-value time).
  std::string_view substituted(const Declaration& d, const CustomMap* custom) const {
    std::string text;
    const auto lookup = [custom](std::string_view name) -> std::optional<std::string_view> {
      if (custom == nullptr) return std::nullopt;
      const auto found = custom->find(name);
      if (found == custom->end()) return std::nullopt;
      return std::string_view(*found->second);
    };
    if (!substitute(d.value, lookup, text, 0)) return "unset";
    const std::vector<Token> tokens = tokenize(text);
    const auto value = readValue(d.grammar, trimmed(tokens));
    return value ? *value : std::string_view("unset");
  }

  // Replaces each var() in text; false when a reference can't be had.
  template <typename Lookup>
  bool substitute(std::string_view text, const Lookup& lookup, std::string& out,
                  std::size_t depth) const {
    constexpr std::size_t kMaxFallbackDepth = 32;
    if (depth > kMaxFallbackDepth) return false;
    const std::vector<Token> tokens = tokenize(text);
    const std::vector<std::size_t> ends = blockEnds(tokens);
    std::size_t copied = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      const Token& token = tokens[i];
      if (token.type != TokenType::Function || !equalsIgnoringAsciiCase(token.value, "var")) {
        continue;
      }
      const std::size_t close = std::min(ends[i], tokens.size() - 1);
      std::size_t k = i + 1;
      while (k < close && isWhitespace(tokens[k])) ++k;
      if (k >= close || tokens[k].type != TokenType::Ident || tokens[k].value.size() < 3 ||
          tokens[k].value.substr(0, 2) != "--") {
        return false;
      }
      const std::string name = tokens[k].value;
      ++k;
      while (k < close && isWhitespace(tokens[k])) ++k;
      bool hasFallback = false;
      std::string_view fallback;
      if (k < close) {
        if (tokens[k].type != TokenType::Comma) return false;
        hasFallback = true;
        const std::size_t from = tokens[k].end;
        const std::size_t to = std::max<std::size_t>(tokens[close].begin, from);
        fallback = text.substr(std::min(from, text.size()), to - from);
      }
      out.append(text.substr(copied, token.begin - copied));
      if (const auto value = lookup(name)) {
        // Comments keep the tokens on both sides from running into the value's.
        out += "/**/";
        out += *value;
        out += "/**/";
      } else if (hasFallback) {
        if (!substitute(fallback, lookup, out, depth + 1)) return false;
      } else {
        return false;
      }
      spend(out.size());
      if (out.size() > rules_->limits().varBytes) return false;
      copied = std::min<std::size_t>(tokens[close].end, text.size());
      i = close;
    }
    out.append(text.substr(std::min(copied, text.size())));
    return out.size() <= rules_->limits().varBytes;
  }

  // Each inherited custom property copied into a child's map costs as much as a byte of var().
  void spendCopies(std::size_t entries) const { spend(entries * sizeof(void*)); }

  void spend(std::size_t bytes) const {
    substitutionBytes_ += bytes;
    if (substitutionBytes_ > rules_->limits().substitutionBytes) {
      throw SheetTooCostly("var() makes more than " +
                           std::to_string(rules_->limits().substitutionBytes) + " bytes");
    }
  }

  // The element's computed custom properties: its parent's, with its own declarations on top.
  std::shared_ptr<const CustomMap> customProperties(const GumboNode* element) const {
    std::shared_ptr<const CustomMap> inherited;
    if (const GumboNode* parent = element->parent; parent != nullptr && isElement(parent)) {
      if (const Computed* found = known(parent)) inherited = found->custom;
    }
    // The winning declaration of each name (entries_ is in cascade order).
    std::map<std::string_view, const Declaration*> declared;
    for (const Entry& e : entries_) {
      if (e.declaration->grammar == Grammar::Custom) declared[e.declaration->name] = e.declaration;
    }
    if (declared.empty()) return inherited;
    if (inherited) spendCopies(inherited->size());
    auto own = inherited ? std::make_shared<CustomMap>(*inherited) : std::make_shared<CustomMap>();
    enum class State { Pending, Resolving, Done };
    std::map<std::string_view, State> state;
    const auto parentValue = [&](std::string_view name) -> std::optional<std::string_view> {
      if (!inherited) return std::nullopt;
      const auto found = inherited->find(name);
      if (found == inherited->end()) return std::nullopt;
      return std::string_view(*found->second);
    };
    std::function<std::optional<std::string_view>(std::string_view, std::size_t)> resolve;
    resolve = [&](std::string_view name, std::size_t depth) -> std::optional<std::string_view> {
      const auto d = declared.find(name);
      if (d == declared.end()) return parentValue(name);
      name = d->first;  // the interned name outlives the lookups' own
      State& s = state[name];
      if (s == State::Resolving || depth > 64) return std::nullopt;  // a cycle: invalid
      if (s == State::Done) {
        const auto found = own->find(name);
        return found == own->end() ? std::nullopt : std::optional<std::string_view>(*found->second);
      }
      s = State::Resolving;
      const Declaration& decl = *d->second;
      std::optional<std::string> value;
      const std::span<const Token> none;
      const std::vector<Token> tokens = tokenize(decl.value);
      const auto wide = readValue(Grammar::All, trimmed(tokens));
      if (wide) {
        if (*wide != "initial") {
          if (const auto p = parentValue(name)) value = std::string(*p);
        }
      } else if (decl.pending) {
        std::string text;
        const auto lookup = [&](std::string_view n) { return resolve(n, depth + 1); };
        if (substitute(decl.value, lookup, text, 0)) value = std::move(text);
      } else {
        value = std::string(decl.value);
      }
      // The cycle may have been found below: a name met while resolving stays invalid.
      if (state[name] != State::Resolving) value.reset();
      if (value) spend(value->size());
      state[name] = State::Done;
      if (value) {
        (*own)[name] = std::make_shared<const std::string>(std::move(*value));
      } else {
        own->erase(name);
      }
      const auto found = own->find(name);
      return found == own->end() ? std::nullopt : std::optional<std::string_view>(*found->second);
    };
    for (const auto& [name, declaration] : declared) resolve(name, 0);
    return own;
  }

  const GumboNode* document_;
  std::unique_ptr<RuleSet> rules_;
  bool styleAttributes_;
  mutable SelectorMatcher matcher_;
  static constexpr std::uint32_t kUnknown = 0xFFFFFFFF;
  mutable std::vector<std::uint32_t> resultOf_;  // by element number: an index in results_
  mutable std::unordered_map<const GumboNode*, std::uint32_t> unnumbered_;
  mutable std::deque<Computed> results_;       // distinct; a reference holds as it grows
  mutable std::uint32_t lastKept_ = kUnknown;  // the index in results_ compute gave last
  mutable const GumboNode* lastElement_ = nullptr;
  mutable const Computed* lastResult_ = nullptr;
  mutable std::unordered_map<Computed, std::uint32_t, SameComputed, SameComputed> distinct_;
  mutable std::unordered_map<std::pair<const GumboNode*, Target>, Computed, PairHash> pseudoMemo_;
  struct ScopeHash {
    std::size_t operator()(const std::pair<const ScopeRule*, const GumboNode*>& k) const noexcept {
      return std::hash<const void*>{}(k.first) * 31 + std::hash<const void*>{}(k.second);
    }
  };
  mutable std::unordered_map<std::pair<const ScopeRule*, const GumboNode*>,
                             std::optional<std::uint32_t>, ScopeHash>
      scopeMemo_;
  mutable std::unordered_map<const GumboNode*, std::vector<Declaration>> attributeDeclarations_;
  mutable std::vector<Entry> entries_;
  struct Matched {
    std::uint32_t rule;
    Specificity specificity;
    std::uint32_t nearness;
    auto operator<=>(const Matched&) const = default;
  };
  mutable std::vector<Matched> matched_;
  mutable std::string keyScratch_;
  mutable std::string tagScratch_;
  mutable std::size_t attempts_ = 0;
  mutable std::size_t substitutionBytes_ = 0;
};

}  // namespace

std::unique_ptr<AuthorStyle> readDocumentStyle(const GumboInternalNode* document,
                                               const SheetLoader& loader) {
  return readDocumentStyle(document, loader, StyleLimits{});
}

std::unique_ptr<AuthorStyle> readDocumentStyle(const GumboInternalNode* document,
                                               const SheetLoader& loader,
                                               const StyleLimits& limits) {
  if (document == nullptr) return nullptr;
  return readDocumentStyle(outlineDocument(document), loader, limits);
}

DocumentOutline outlineDocument(const GumboInternalNode* document) {
  DocumentOutline outline;
  outline.document = document;
  if (document == nullptr) return outline;
  // Below a template or noscript nothing counts but the elements themselves; below a style
  // element (SVG's may hold elements) the sheets and style attributes don't either.
  struct Level {
    std::uint32_t parent;
    bool outside;  // below a template or noscript
    bool unstyled;
  };
  gumbo_tree::walk(
      document, Level{OutlinedElement::kNoParent, false, false},
      [&](const GumboNode* node, const Level& level) -> std::optional<Level> {
        if (!isElement(node)) return std::nullopt;
        outline.elements.push_back({node, level.parent});
        const GumboElement& e = node->v.element;
        const bool html = e.tag_namespace == GUMBO_NAMESPACE_HTML;
        // Chromium parses noscript's content as text: nothing in it styles the page.
        const bool noscript = e.tag == GUMBO_TAG_NOSCRIPT && html;
        const bool styleElement = isStyleElement(node);
        if (node->type == GUMBO_NODE_ELEMENT && !level.outside) {
          const GumboAttribute* style = findAttribute(node, "style");
          outline.mayBeStyled = outline.mayBeStyled || e.tag == GUMBO_TAG_STYLE ||
                                e.tag == GUMBO_TAG_LINK || style != nullptr;
          if (e.tag == GUMBO_TAG_TABLE && html) outline.tables.push_back(node);
          if (!level.unstyled && !noscript) {
            if (style != nullptr) {
              outline.styleAttributes = true;
              const std::string_view text = style->value;
              outline.varInAttributes =
                  outline.varInAttributes || text.find("--") != std::string_view::npos;
            }
            const bool afterBase = outline.base != nullptr;
            if (styleElement) {
              if (isCssType(node)) outline.sheets.push_back({node, false, afterBase});
            } else if (e.tag == GUMBO_TAG_LINK && html) {
              const std::string_view rel = attribute(node, "rel");
              if (hasToken(rel, "stylesheet") && !hasToken(rel, "alternate") &&
                  !attribute(node, "href").empty() && findAttribute(node, "disabled") == nullptr &&
                  isCssType(node)) {
                outline.sheets.push_back({node, true, afterBase});
              }
            } else if (e.tag == GUMBO_TAG_BASE && html && outline.base == nullptr &&
                       findAttribute(node, "href") != nullptr) {
              outline.base = node;
            }
          }
        }
        const bool outside = level.outside || node->type == GUMBO_NODE_TEMPLATE || noscript;
        return Level{static_cast<std::uint32_t>(outline.elements.size() - 1), outside,
                     outside || level.unstyled || styleElement};
      },
      [](const Level&, const Level&) {});
  return outline;
}

bool mayLoadSheets(std::string_view pageBytes) {
  // One pass over the bytes. A tag's name is the bytes as written, in either case; an at-rule's
  // @ is one in a style element's text, and in an SVG one also &#64;, &#x40; or &commat;.
  for (std::size_t at = 0; at < pageBytes.size(); ++at) {
    const std::string_view rest = pageBytes.substr(at);
    switch (pageBytes[at]) {
      case '@':
        return true;
      case '&':
        if (rest.starts_with("&#") || rest.starts_with("&commat")) return true;
        break;
      case 'l':
      case 'L':
        if (startsWithIgnoringAsciiCase(rest, "link")) return true;
        break;
      default:
        break;
    }
  }
  return false;
}

std::unique_ptr<AuthorStyle> readDocumentStyle(DocumentOutline outline, const SheetLoader& loader,
                                               const StyleLimits& limits,
                                               const DocumentUrls& urls) {
  const GumboNode* document = outline.document;
  if (document == nullptr) return nullptr;
  const std::vector<DocumentOutline::Sheet>& sources = outline.sheets;
  const bool styleAttributes = outline.styleAttributes;
  const bool varInAttributes = outline.varInAttributes;
  if (sources.empty() && !styleAttributes) return nullptr;

  const bool quirks = document->v.document.doc_type_quirks_mode == GUMBO_DOCTYPE_QUIRKS;
  auto rules = std::make_unique<RuleSet>(limits, &loader, quirks);
  // Of the sheets with a title only the first title's set applies: the others are
  // alternatives a user would have to pick.
  std::string_view preferred;
  for (const DocumentOutline::Sheet& source : sources) {
    const std::string_view title = attribute(source.element, "title");
    if (!title.empty()) {
      preferred = title;
      break;
    }
  }
  for (const DocumentOutline::Sheet& source : sources) {
    const std::string_view title = attribute(source.element, "title");
    if (!title.empty() && title != preferred) continue;
    if (const GumboAttribute* media = findAttribute(source.element, "media");
        media != nullptr && !matchesMediaAttribute(media->value)) {
      continue;
    }
    const std::string& base = source.afterBase ? urls.baseUrl : urls.url;
    if (!source.linked) {
      rules->addSheet(childText(source.element), base, source.element);
    } else if (loader) {
      if (auto loaded = loader(attribute(source.element, "href"), base)) {
        rules->addSheet(std::move(loaded->text), loaded->url, source.element);
      }
    }
  }
  if (varInAttributes) rules->noteCustomProperties();
  rules->finish();
  if (rules->rules().empty() && !styleAttributes) return nullptr;
  return std::make_unique<DocumentStyle>(document, std::move(outline.elements), std::move(rules),
                                         styleAttributes);
}

}  // namespace varnel::css
