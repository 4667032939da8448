// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The style rules of a document's sheets, parsed as CSS Syntax Level 3 parses them (with
// its error recovery, nesting, @media, @supports, @layer and @import), kept in cascade order
// and indexed by the key of each selector's rightmost compound. Private to the style engine.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "page/css/author_style.h"
#include "page/css/declaration.h"
#include "page/css/document_style.h"
#include "page/css/selectors.h"

namespace varnel::css {

// An @scope's roots and limits. Its rules' selectors are parsed relative to the roots, and
// match only between a root and its limits.
struct ScopeRule {
  std::shared_ptr<const SelectorList> start;
  std::shared_ptr<const SelectorList> end;  // none without "to (...)"
};

struct StyleRule {
  std::shared_ptr<const SelectorList> selectors;
  std::shared_ptr<const ScopeRule> scope;  // the innermost @scope around it, if any
  std::vector<Declaration> declarations;
  std::uint32_t layer = 0;  // a layer of the tree; its cascade rank once the sheets are in
};

// One selector of one rule, found through the index.
struct RuleRef {
  std::uint32_t rule;
  std::uint32_t selector;
};

struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept {
    return std::hash<std::string_view>{}(text);
  }
};
using RuleIndex =
    std::unordered_map<std::string, std::vector<RuleRef>, StringHash, std::equal_to<>>;

// What a selector styles: the element itself, or its ::before or ::after.
enum class Target : std::uint8_t { Element, Before, After };
inline constexpr std::size_t kTargetCount = 3;

class RuleSet {
 public:
  // In quirks mode, ids and classes are indexed in lower case: they match ignoring case.
  RuleSet(const StyleLimits& limits, const SheetLoader* loader, bool quirks);

  // Parses a sheet and keeps its rules after those already in. Its @import resolve against
  // baseUrl: a linked sheet's own address, or for a style element's the document's address
  // or base URL. Throws SheetTooCostly past the bounds.
  // owner is the style or link element the sheet comes from, if any: the parent of it is the
  // root of an @scope without a start.
  void addSheet(std::string text, std::string_view baseUrl,
                const GumboInternalNode* owner = nullptr);
  // Ranks the layers and builds the index; no sheet is added after.
  void finish();

  const std::vector<StyleRule>& rules() const { return rules_; }
  // Layers in cascade order for normal declarations, the unlayered rules last; important
  // declarations take them in reverse.
  std::uint32_t layerRank(std::uint32_t layer) const { return ranks_[layer]; }
  std::uint32_t unlayeredRank() const { return ranks_[0]; }
  bool usesCustomProperties() const { return usesCustom_; }
  bool quirks() const { return quirks_; }

  // The selectors of a target by the key of their rightmost compound.
  struct Index {
    RuleIndex ids;
    RuleIndex classes;
    RuleIndex tags;
    std::vector<RuleRef> universal;
    bool empty() const {
      return ids.empty() && classes.empty() && tags.empty() && universal.empty();
    }
  };
  const Index& index(Target target) const { return indexes_[static_cast<std::size_t>(target)]; }
  static const std::vector<RuleRef>* find(const RuleIndex& index, std::string_view key) {
    const auto found = index.find(key);
    return found == index.end() ? nullptr : &found->second;
  }

  // Counts declarations against the document's bound (style attributes count too).
  void countDeclarations(std::size_t count);
  void noteCustomProperties() { usesCustom_ = true; }
  const StyleLimits& limits() const { return limits_; }

  // The tree of layers: 0 is the unlayered root; children in the order they first appear.
  std::uint32_t childLayer(std::uint32_t parent, std::string_view name);
  std::uint32_t anonymousLayer(std::uint32_t parent);
  // A custom property's name, kept for as long as the set.
  std::string_view intern(std::string_view name);

 private:
  friend class SheetParser;

  void addSheetText(std::string text, std::string_view baseUrl, std::size_t importDepth,
                    std::uint32_t layer, std::vector<std::string>& chain,
                    const GumboInternalNode* owner);

  struct Layer {
    std::string name;  // empty for an anonymous layer, which no name reaches
    std::vector<std::uint32_t> children;
  };

  StyleLimits limits_;
  const SheetLoader* loader_;
  bool quirks_;
  bool usesCustom_ = false;
  std::size_t sheetBytes_ = 0;
  std::size_t declarations_ = 0;
  std::vector<std::unique_ptr<const std::string>> texts_;
  std::unordered_set<std::string, StringHash, std::equal_to<>> names_;
  std::vector<StyleRule> rules_;
  std::vector<Layer> layers_;
  std::vector<std::uint32_t> ranks_;
  std::array<Index, kTargetCount> indexes_;
};

// The declarations of a style attribute (a declaration list: rules in it are passed over),
// counted against the set's bounds. The values point into text, custom names into the set.
void readStyleAttribute(std::string_view text, RuleSet& set, std::vector<Declaration>& out);

}  // namespace varnel::css
