// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>

struct GumboInternalNode;

namespace varnel {

namespace css {
class AuthorStyle;
}  // namespace css

namespace rendering {
struct Context;
}  // namespace rendering

// Where the inline cells of one document start in the lines that hold them: such a line is
// read once up to every cell in it, for all the reads of the document's cells. Lives as long
// as the document.
class LineStarts {
 public:
  LineStarts();
  ~LineStarts();
  LineStarts(const LineStarts&) = delete;
  LineStarts& operator=(const LineStarts&) = delete;

 private:
  friend class ChildRendering;
  struct Lines;
  std::unique_ptr<Lines> lines_;
};

// What an element's ancestors hand down to the element's children: whether they can be
// rendered at all, their inherited style, and which of them count. Worked out from the
// document down; found once for a row, it serves every cell of the row.
class ChildRendering {
 public:
  // `author` is the document's own style, or nothing for the browser's default style alone;
  // `lineStarts` the document's, or nothing to find them for each read anew.
  explicit ChildRendering(const GumboInternalNode* parent, const css::AuthorStyle* author = nullptr,
                          LineStarts* lineStarts = nullptr);
  // The same for the children of `parent`, a child of `above`'s parent: worked out from what
  // `above` found, not from the document down (the rows of one row group share it).
  ChildRendering(const ChildRendering& above, const GumboInternalNode* parent);
  ~ChildRendering();
  ChildRendering(ChildRendering&&) noexcept;
  ChildRendering& operator=(ChildRendering&&) noexcept;

  // The rendered text of a child of the parent, as a browser's innerText gives it: CSS
  // white-space processing, the line breaks of blocks, tabs between cells and line breaks
  // between rows, the visibility and text-transform of each node. A child that is not
  // rendered gives its text content instead.
  std::string innerTextOf(const GumboInternalNode* child) const;

 private:
  const GumboInternalNode* parent_;
  const css::AuthorStyle* author_;
  LineStarts* lineStarts_;
  bool rendered_ = false;
  bool quirks_ = false;
  std::unique_ptr<rendering::Context> context_;
  // The nearest block around an inline parent, and what it grants its children.
  const GumboInternalNode* lineRoot_ = nullptr;
  std::unique_ptr<rendering::Context> lineContext_;
};

// The same for one element, worked out from its own parent.
std::string innerTextOf(const GumboInternalNode* element, const css::AuthorStyle* author = nullptr,
                        LineStarts* lineStarts = nullptr);

}  // namespace varnel
