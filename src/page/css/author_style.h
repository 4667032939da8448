// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the page's own style sheets and style attributes say about the properties that change
// an element's rendered text. The rendered-text engine asks; the style engine answers. The
// browser's default style sheet is not here: the rendered-text engine knows it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct GumboInternalNode;

namespace varnel::css {

// The properties that decide which text counts and how it looks. A shorthand the page writes
// (white-space, text-wrap) reaches its longhands here; only the longhand that matters to the
// text is asked for.
enum class Property : std::uint8_t {
  Display,             // canonical short form: "block", "inline-block", "inline list-item", ...
  Visibility,          // visible | hidden | collapse
  WhiteSpaceCollapse,  // collapse | preserve | preserve-breaks | break-spaces | preserve-spaces
  TextTransform,       // none | uppercase | ... | "uppercase full-width" ...
  Position,            // static | relative | absolute | fixed | sticky
  Float,               // none | left | right | inline-start | inline-end
  // Of ::before and ::after alone: none | normal | generated (strings, images, counters,
  // quotes: anything that gives the pseudo-element a box).
  Content,
  TextWrapMode,  // wrap | nowrap
  UnicodeBidi,   // normal | embed | isolate | bidi-override | isolate-override | plaintext
};
inline constexpr std::size_t kPropertyCount = 9;

// The pseudo-elements that can put a box among an element's own: a block-level one ends the
// line it stands on, though its content is not text.
enum class PseudoElement : std::uint8_t { Before, After };

// The author styles of one document, as the cascade gives them.
class AuthorStyle {
 public:
  virtual ~AuthorStyle() = default;

  // The cascaded value of the property on the element from the page's own sheets and style
  // attributes (origin, importance, layers, specificity and order applied, var() substituted,
  // invalid declarations already dropped), as lower-case keywords separated by one space.
  // The CSS-wide keywords "inherit", "initial", "unset" and "revert" come back as they stand
  // (revert-layer is resolved here); nothing when no author declaration applies.
  virtual std::optional<std::string_view> valueOf(const GumboInternalNode* element,
                                                  Property property) const = 0;

  // Every property's value on the element at once, by the Property's number, as valueOf gives
  // each: the rendered-text engine asks for all of them for every element it lays out.
  using Values = std::array<std::optional<std::string_view>, kPropertyCount>;
  virtual Values valuesOf(const GumboInternalNode* element) const {
    Values values;
    for (std::size_t p = 0; p < kPropertyCount; ++p) {
      values[p] = valueOf(element, static_cast<Property>(p));
    }
    return values;
  }

  // The same for the element's ::before or ::after. It has a box only when its content is
  // "generated" (and its display not none).
  virtual std::optional<std::string_view> pseudoValueOf(const GumboInternalNode* element,
                                                        PseudoElement pseudo,
                                                        Property property) const {
    (void)element, (void)pseudo, (void)property;
    return std::nullopt;
  }
};

// A linked style sheet, fetched and decoded to UTF-8.
struct LoadedSheet {
  std::string url;  // where it came from after redirects: its own @import resolve against it
  std::string text;
};

// Fetches a linked sheet (<link rel=stylesheet>, @import) for the cascade. href is as written,
// relative to base: for a reference from the document, the document's address or its base URL
// (DocumentUrls in document_style.h says which); for an @import inside a linked sheet, that
// sheet's url. An empty base resolves nothing relative. Nothing when the sheet can't be had
// (another site, over the bounds, a failed transfer): it then counts as empty.
using SheetLoader =
    std::function<std::optional<LoadedSheet>(std::string_view href, std::string_view base)>;

}  // namespace varnel::css
