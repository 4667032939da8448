// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "page/css/author_style.h"
#include "page/inner_text.h"

struct GumboInternalNode;

namespace varnel {

// An element of an HtmlDocument. A light handle: copy it freely, use it while its document
// lives. A default-constructed handle is "no element".
class HtmlElement {
 public:
  HtmlElement() = default;

  explicit operator bool() const noexcept { return node_ != nullptr; }
  bool operator==(const HtmlElement&) const = default;

  // An HTML a element, the only kind of element with a link.
  bool isAnchor() const noexcept;
  // The raw value of the attribute, or nothing when the element has none.
  std::optional<std::string_view> attribute(const char* name) const noexcept;

  // The first child element; text directly in the element is not a child element.
  HtmlElement firstElementChild() const noexcept;

  // For a table: its own rows in the order of the table's rows collection (rows of thead
  // children first, then those of the table itself and of tbody children, then those of
  // tfoot children, each group in tree order); rows of nested tables are not among them.
  std::vector<HtmlElement> rows() const;
  // For a row: its td and th cells in order.
  std::vector<HtmlElement> cells() const;

  // The rendered text, as a browser's innerText gives it with its default style sheet.
  std::string innerText() const;

 private:
  friend class HtmlDocument;
  friend class HtmlRow;
  explicit HtmlElement(const GumboInternalNode* node) noexcept : node_(node) {}
  const GumboInternalNode* node_ = nullptr;
};

// A table row's td and th cells with their rendered texts. What the row's ancestors hand down
// to its cells is worked out once here, not once for each cell's text.
class HtmlRow {
 public:
  explicit HtmlRow(const HtmlElement& row);

  const std::vector<HtmlElement>& cells() const noexcept { return cells_; }
  // The cell's innerText, as cells()[cell].innerText() gives it.
  std::string cellText(std::size_t cell) const;

 private:
  std::vector<HtmlElement> cells_;
  ChildRendering rendering_;
};

// The page's HTML parsed into an element tree (gumbo), with the operations the table
// readers rely on. Immutable once built.
class HtmlDocument {
 public:
  // Parses UTF-8 text. Returns nothing only when the tree can't be built. The page's linked
  // style sheets come through the loader; without one they count as empty.
  static std::shared_ptr<HtmlDocument> parse(std::string utf8, const css::SheetLoader& loader = {});
  ~HtmlDocument();
  HtmlDocument(const HtmlDocument&) = delete;
  HtmlDocument& operator=(const HtmlDocument&) = delete;

  // Every table element in the order of their start tags, nested tables included; worked
  // out once, since every reader asks for it.
  const std::vector<HtmlElement>& tables() const noexcept;
  // The element with this id attribute, the first in tree order: how tests pick the element
  // whose text or rows they check.
  HtmlElement elementById(std::string_view id) const;

 private:
  HtmlDocument();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace varnel
