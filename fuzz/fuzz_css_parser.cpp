// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the style engine as a sheet: the tokenizer, a selector list, a
// style attribute, and the sheet's rules cascaded over a small document whose elements are
// each asked every property. A sheet over the bounds is refused with SheetTooCostly.
#include <gumbo.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "page/css/document_style.h"
#include "page/css/rule_set.h"
#include "page/css/selectors.h"
#include "page/css/tokenizer.h"
#include "page/gumbo_tree.h"

namespace {

using namespace varnel::css;

// Elements of every kind that the selectors and the cascade tell apart.
constexpr std::string_view kDocument =
    "<html lang=tr><body><div id=a class='x y'><p>t<b>b</b></p>"
    "<ul><li><a href=/>l</a><li lang=el><input type=checkbox checked disabled></ul></div>"
    "<table><tr><td class=x><font>f</font><td><span id=s></span></table></body></html>";

struct Document {
  explicit Document(std::string_view html)
      : output(gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size())) {}
  ~Document() { gumbo_destroy_output(&kGumboDefaultOptions, output); }
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  GumboOutput* output;
};

// The tokenizer never fails: its tokens end with EndOfFile, each a span of the text.
void checkTokens(const std::vector<Token>& tokens) {
  if (tokens.empty() || tokens.back().type != TokenType::EndOfFile) std::abort();
  for (const Token& token : tokens) {
    if (token.begin > token.end) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Document document(kDocument);
  const std::string text(reinterpret_cast<const char*>(data), size);

  const std::vector<Token> tokens = tokenize(text);
  checkTokens(tokens);

  // The bytes as a selector list, alone and nested in a parent rule; matched on every element.
  const SelectorLimits selectorLimits;
  const std::optional<SelectorList> parent = parseSelectorList(tokenize("div .x"), selectorLimits);
  const std::optional<SelectorList> list = parseSelectorList(tokens, selectorLimits);
  const std::optional<SelectorList> nested =
      parseSelectorList(tokens, selectorLimits, parent ? &*parent : nullptr);
  SelectorMatcher matcher(document.output->document);
  varnel::gumbo_tree::walk(document.output->document, [&](const GumboNode* node) {
    if (!varnel::gumbo_tree::isElement(node)) return false;
    for (const auto* selectors : {&list, &nested}) {
      if (!*selectors) continue;
      for (const ComplexSelector& selector : **selectors) {
        (void)selector.specificity();
        (void)matcher.matches(selector, node);
      }
    }
    return true;
  });

  try {
    // The bytes as a style attribute and as a sheet of its own.
    const StyleLimits limits;
    RuleSet attribute(limits, nullptr, false);
    std::vector<Declaration> declarations;
    readStyleAttribute(text, attribute, declarations);
    RuleSet sheet(limits, nullptr, size % 2 == 1);
    sheet.addSheet(text, "");
    sheet.finish();
  } catch (const SheetTooCostly&) {
  }

  // The bytes as the document's one sheet, every element asked every property, in standards
  // or quirks mode; an @import gets the same sheet back, up to the import depth.
  const SheetLoader loader = [&text](std::string_view href, std::string_view) {
    return std::optional<LoadedSheet>(LoadedSheet{std::string(href), text});
  };
  const std::string page = std::string(size % 2 == 1 ? "<!DOCTYPE html>" : "") + "<style>" +
                           text + "</style>" + std::string(kDocument);
  const Document styled(page);
  try {
    const std::unique_ptr<AuthorStyle> style = readDocumentStyle(styled.output->document, loader);
    if (style == nullptr) return 0;
    varnel::gumbo_tree::walk(styled.output->document, [&](const GumboNode* node) {
      if (!varnel::gumbo_tree::isElement(node)) return false;
      for (std::size_t p = 0; p < kPropertyCount; ++p) {
        (void)style->valueOf(node, static_cast<Property>(p));
      }
      return true;
    });
  } catch (const SheetTooCostly&) {
  }
  return 0;
}
