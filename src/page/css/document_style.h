// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The author style of one parsed document: its <style> elements, its linked sheets and its
// style attributes, cascaded.

#include <memory>

#include "page/css/author_style.h"

struct GumboInternalNode;

namespace varnel::css {

// Collects the document's sheets in document order (style elements with their media
// attribute, link rel=stylesheet through the loader, @import inside them, style attributes)
// and answers for each element lazily, keeping what it has worked out. Nothing when the
// document carries no author style at all, so that a page without CSS costs nothing more.
// Throws SheetTooCostly when the sheets are over the reader's bounds.
std::unique_ptr<AuthorStyle> readDocumentStyle(const GumboInternalNode* document,
                                               const SheetLoader& loader);

}  // namespace varnel::css
