// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

struct GumboInternalNode;

namespace varnel {

namespace rendering {
enum class Scope : std::uint8_t;
enum class WhiteSpace : std::uint8_t;
}  // namespace rendering

// What an element's ancestors hand down to the element's children: whether they can be
// rendered at all, their white-space, and which of them count. Worked out from the document
// down; found once for a row, it serves every cell of the row.
class ChildRendering {
 public:
  explicit ChildRendering(const GumboInternalNode* parent);

  // The rendered text of a child of the parent, as a browser's innerText gives it with its
  // default style sheet: CSS white-space processing, the line breaks of blocks, tabs between
  // cells and line breaks between rows. A child that is not rendered gives its text content
  // instead.
  std::string innerTextOf(const GumboInternalNode* child) const;

 private:
  const GumboInternalNode* parent_;
  bool rendered_ = false;
  bool quirks_ = false;
  rendering::Scope scope_;
  rendering::WhiteSpace whiteSpace_;
};

// The same for one element, worked out from its own parent.
std::string innerTextOf(const GumboInternalNode* element);

}  // namespace varnel
