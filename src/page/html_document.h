// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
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

  // The rendered text, as a browser's innerText gives it with the page's own style over
  // its default style sheet.
  std::string innerText() const;

 private:
  friend class HtmlDocument;
  friend class HtmlRow;
  friend class HtmlTableRows;
  HtmlElement(const GumboInternalNode* node, const css::AuthorStyle* style,
              LineStarts* lineStarts) noexcept
      : node_(node), style_(style), lineStarts_(lineStarts) {}
  HtmlElement near(const GumboInternalNode* node) const noexcept {
    return {node, style_, lineStarts_};
  }
  const GumboInternalNode* node_ = nullptr;
  const css::AuthorStyle* style_ = nullptr;  // the document's, nothing without author style
  LineStarts* lineStarts_ = nullptr;         // the document's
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
  friend class HtmlTableRows;
  HtmlRow(const HtmlElement& row, const ChildRendering& group);
  std::vector<HtmlElement> cells_;
  ChildRendering rendering_;
};

// A table's rows, as HtmlElement::rows() gives them, each with its cells and their texts as
// HtmlRow has them. What the table's row groups hand down to their rows is worked out once
// for each group, not once for each row.
class HtmlTableRows {
 public:
  explicit HtmlTableRows(const HtmlElement& table);

  std::size_t size() const noexcept { return rows_.size(); }
  HtmlRow row(std::size_t index) const;

 private:
  std::vector<HtmlElement> rows_;
  std::vector<ChildRendering> groups_;  // the rows' parents: the table and its row groups
  std::vector<std::size_t> groupOf_;    // by row
};

namespace css {
struct DocumentOutline;
struct DocumentUrls;
}  // namespace css

// The page's HTML parsed into an element tree (gumbo), with the operations the table
// readers rely on. Immutable once built.
class HtmlDocument {
 public:
  // Makes the author style of a parsed document (the tree's document node), or nothing.
  using StyleReader =
      std::function<std::unique_ptr<css::AuthorStyle>(const GumboInternalNode* document)>;

  // Parses UTF-8 text and reads the page's own style (its style elements and attributes,
  // and the linked sheets that `loader` fetches). url is the address the page came from: its
  // base element and then its relative links resolve against it. Returns nothing only when
  // the tree can't be built; a sheet over the reader's bounds throws css::SheetTooCostly.
  static std::shared_ptr<HtmlDocument> parse(std::string utf8, const css::SheetLoader& loader = {},
                                             const std::string& url = {});
  // The same with the author style that `readStyle` makes (tests give a style of their own).
  static std::shared_ptr<HtmlDocument> parse(std::string utf8, const StyleReader& readStyle);
  ~HtmlDocument();
  HtmlDocument(const HtmlDocument&) = delete;
  HtmlDocument& operator=(const HtmlDocument&) = delete;

  // Every table element in the order of their start tags, nested tables included; worked
  // out once, since every reader asks for it.
  const std::vector<HtmlElement>& tables() const noexcept;
  // The element with this id attribute, the first in tree order: how tests pick the element
  // whose text or rows they check.
  HtmlElement elementById(std::string_view id) const;
  // The page's own style, or nothing when it has none.
  const css::AuthorStyle* authorStyle() const noexcept;
  // What the page's links resolve against: documentBaseUrl of the page's address and base
  // element (empty when its base href does not parse).
  const std::string& baseUrl() const noexcept;

 private:
  HtmlDocument();
  // onlyWhereStyled: readStyle is not called for a page that carries no author style at all.
  using OutlineReader = std::function<std::unique_ptr<css::AuthorStyle>(
      css::DocumentOutline& outline, const css::DocumentUrls& urls)>;
  static std::shared_ptr<HtmlDocument> build(std::string utf8, const std::string& url,
                                             const OutlineReader& readStyle, bool onlyWhereStyled);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace varnel
