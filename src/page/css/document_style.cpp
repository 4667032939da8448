// SPDX-License-Identifier: GPL-3.0-or-later
#include "page/css/document_style.h"

namespace varnel::css {

// Placeholder until the cascade lands: the browser's default style only.
std::unique_ptr<AuthorStyle> readDocumentStyle(const GumboInternalNode*, const SheetLoader&) {
  return nullptr;
}

}  // namespace varnel::css
