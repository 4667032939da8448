// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The author style of one parsed document: its <style> elements, its linked sheets and its
// style attributes, cascaded.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "infra/varnel_error.h"
#include "page/css/author_style.h"
#include "page/css/selectors.h"

struct GumboInternalNode;

namespace varnel::css {

// The sheets of a page cost at most this much; past a bound the style is refused whole.
struct StyleLimits {
  // The text of all the sheets of one document: its style elements, linked and imported.
  std::size_t sheetBytes = 2u * 1024u * 1024u;
  std::size_t rules = 65536;          // style rules, nested ones included
  std::size_t declarations = 262144;  // of every rule and style attribute
  std::size_t ruleNesting = 32;       // style and conditional rules inside each other
  std::size_t importDepth = 8;        // deeper @import count as sheets that did not load
  // What var() may make of one value; more and the value is invalid, as in Chromium.
  std::size_t varBytes = 64u * 1024u;
  // What var() may make of all the values of a document, and how many times a selector may be
  // tried against an element: the work that a small sheet could otherwise multiply.
  std::size_t substitutionBytes = 16u * 1024u * 1024u;
  std::size_t matchAttempts = 20'000'000;
  SelectorLimits selectors;
};

// The page's style sheets are over the reader's bounds.
class SheetTooCostly : public VarnelError {
 public:
  explicit SheetTooCostly(std::string reason) : VarnelError("style sheet", std::move(reason)) {}
};

// Collects the document's sheets in document order (style elements with their media
// attribute, link rel=stylesheet through the loader, @import inside them, style attributes)
// and answers for each element lazily, keeping what it has worked out. Nothing when the
// document carries no author style at all, so that a page without CSS costs nothing more.
// Throws SheetTooCostly when the sheets are over the reader's bounds.
// The document must outlive the style, which reads its style attributes when asked; valueOf
// throws SheetTooCostly too, when the work of matching or var() goes over the bounds.
std::unique_ptr<AuthorStyle> readDocumentStyle(const GumboInternalNode* document,
                                               const SheetLoader& loader);
std::unique_ptr<AuthorStyle> readDocumentStyle(const GumboInternalNode* document,
                                               const SheetLoader& loader,
                                               const StyleLimits& limits);

// Whether a page may make its style ask the loader for a sheet, told from its bytes before
// they are parsed (in an encoding whose ASCII bytes stand for ASCII alone, as Windows-1251's
// and UTF-8's do). Only a link element asks, or an @import in a style element, whose @ an SVG
// style element may also write as a character reference; false only when none of these can
// be in the page.
bool mayLoadSheets(std::string_view pageBytes);

// What one walk over a parsed document finds: every element for the selector matcher, the
// sheets and style attributes for the cascade, and for the document's own readers its tables
// and whether it may carry author style at all. A large page's tree is far bigger than the
// caches: a walk over it misses them at nearly every node.
struct DocumentOutline {
  struct Sheet {
    const GumboInternalNode* element;  // a style element, or a link to a style sheet
    bool linked;
    bool afterBase;  // it comes after the base element below
  };
  const GumboInternalNode* document = nullptr;
  // The first HTML base element with an href, outside templates and noscript: the document's
  // base URL comes from it. Nothing when there is none.
  const GumboInternalNode* base = nullptr;
  std::vector<OutlinedElement> elements;
  // Outside templates, noscript and style elements, in document order.
  std::vector<Sheet> sheets;
  bool styleAttributes = false;
  bool varInAttributes = false;  // a style attribute that may declare a custom property
  // Outside templates and noscript: the tables, and whether any element there is a style or
  // link element or has a style attribute.
  std::vector<const GumboInternalNode*> tables;
  bool mayBeStyled = false;
};
DocumentOutline outlineDocument(const GumboInternalNode* document);

// What a document's own sheets resolve their relative addresses against, as a browser that
// parses the page: a style or link element before the document's first base element against
// the document's address, one after it against the base URL. Empty: nothing relative resolves.
struct DocumentUrls {
  std::string url;
  std::string baseUrl;
};

// readDocumentStyle on a document outlined already.
std::unique_ptr<AuthorStyle> readDocumentStyle(DocumentOutline outline, const SheetLoader& loader,
                                               const StyleLimits& limits = {},
                                               const DocumentUrls& urls = {});

}  // namespace varnel::css
