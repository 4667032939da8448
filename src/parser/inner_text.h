#pragma once

#include <string>

struct GumboInternalNode;

namespace varnel {

// The rendered text of an element, as a browser's innerText gives it with its default style
// sheet: CSS white-space processing, the line breaks of blocks, tabs between cells and line
// breaks between rows. An element that is not rendered gives its text content instead.
std::string innerTextOf(const GumboInternalNode* element);

}  // namespace varnel
