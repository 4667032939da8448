// SPDX-License-Identifier: GPL-3.0-or-later
#include "page/inner_text.h"

#include <gumbo.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "infra/text.h"
#include "page/css/author_style.h"
#include "page/gumbo_tree.h"
#include "page/text_transform.h"

namespace varnel {

namespace rendering {

// Which children an element renders.
enum class Scope : std::uint8_t {
  Normal,
  Select,         // only option and optgroup children
  OptGroup,       // only option children
  ClosedDetails,  // only the first summary child
  Svg,            // SVG graphics: only text and foreignObject carry rendered text
  SvgText,        // inside SVG text
};

// white-space-collapse as far as the text is concerned: break-spaces keeps what preserve keeps.
enum class WhiteSpace : std::uint8_t { Collapse, Preserve, PreserveBreaks, PreserveSpaces };

enum class Visibility : std::uint8_t { Visible, Hidden, Collapse };

// How an element takes part in rendering: its display, as far as the text is concerned.
enum class Box : std::uint8_t {
  None,         // display: none, or not rendered in its parent: nothing inside counts
  Contents,     // display: contents: no box of its own, its children take its place
  Inline,       // its content flows in the surrounding lines
  Block,        // block-level: one required line break before and after
  RowGroup,     // thead, tbody, tfoot, colgroup
  Row,          // tr: "\n" after it unless it is its table's last row
  Cell,         // td, th: "\t" after it unless it is its row's last cell
  Atomic,       // replaced element: takes room in its line, nothing inside is rendered
  EmptyBlock,   // block-level with nothing inside rendered: a block image, a table column
  InlineBlock,  // takes room in its line, its content has lines of its own
  Break,        // br
};

// An element's computed display: its box, whether it is a table (its rows are counted) and
// whether it blockifies its children (flex and grid containers).
struct Display {
  Box box = Box::Inline;
  bool table = false;
  bool blockifiesItems = false;
  bool captionOrColumn = false;  // a table part that holds no rows
  bool ruby = false;             // a ruby container: it inlinifies its children
};

// What an element grants its children: which of them count, and its computed style that
// they inherit (or take with the inherit keyword).
struct Context {
  Scope scope = Scope::Normal;
  WhiteSpace whiteSpace = WhiteSpace::Collapse;
  bool wraps = true;  // text-wrap-mode: wrap
  Visibility visibility = Visibility::Visible;
  text_transform::Transform transform;
  bool blockifyChildren = false;
  bool inlinifyChildren = false;  // ruby: its children are inline-level
  bool dropsWhiteSpaceText = false;  // white space alone in a table, a row, a flex container
  bool floats = false;      // the element's computed float is not none
  bool positioned = false;  // its computed position is absolute or fixed
  bool isolates = false;    // its computed unicode-bidi is not normal
  Display display;
};

}  // namespace rendering

namespace {

using namespace gumbo_tree;
using rendering::Box;
using rendering::Context;
using rendering::Display;
using rendering::Scope;
using rendering::Visibility;
using rendering::WhiteSpace;
using text_transform::Transform;

// The name as written in the start tag; gumbo keeps no name for tags it doesn't know.
std::string_view writtenName(const GumboNode* node) {
  GumboStringPiece piece = node->v.element.original_tag;
  if (piece.data == nullptr || piece.length == 0) {
    return {};
  }
  gumbo_tag_from_original_text(&piece);
  return {piece.data, piece.length};
}

bool isNamed(const GumboNode* node, std::string_view name) {
  return equalsIgnoringAsciiCase(writtenName(node), name);
}

struct Layout {
  Box box;
  Context children;
  bool table = false;      // a table box: it counts its rows
  bool visible = true;     // visibility: visible
  bool outOfFlow = false;  // a float or an absolutely positioned box: it leaves the line open
  bool paragraph = false;  // a p: two required line breaks
  bool captionOrColumn = false;  // a table caption or column: in a table, but no row
  bool positioned = false;  // absolutely positioned: capitalize reads on into it
  bool marker = false;      // a list item's marker stands inside its first line
};

// Whether the browser's default style gives the element a unicode-bidi other than normal.
bool isolatesByDefault(const GumboNode* node) {
  if (node->v.element.tag_namespace != GUMBO_NAMESPACE_HTML) {
    return false;
  }
  switch (node->v.element.tag) {
    case GUMBO_TAG_ADDRESS: case GUMBO_TAG_BLOCKQUOTE: case GUMBO_TAG_CENTER:
    case GUMBO_TAG_DIV: case GUMBO_TAG_FIGURE: case GUMBO_TAG_FIGCAPTION:
    case GUMBO_TAG_FOOTER: case GUMBO_TAG_FORM: case GUMBO_TAG_HEADER: case GUMBO_TAG_HR:
    case GUMBO_TAG_LEGEND: case GUMBO_TAG_LISTING: case GUMBO_TAG_MAIN: case GUMBO_TAG_P:
    case GUMBO_TAG_PLAINTEXT: case GUMBO_TAG_PRE: case GUMBO_TAG_SUMMARY: case GUMBO_TAG_XMP:
    case GUMBO_TAG_ARTICLE: case GUMBO_TAG_ASIDE: case GUMBO_TAG_H1: case GUMBO_TAG_H2:
    case GUMBO_TAG_H3: case GUMBO_TAG_H4: case GUMBO_TAG_H5: case GUMBO_TAG_H6:
    case GUMBO_TAG_HGROUP: case GUMBO_TAG_NAV: case GUMBO_TAG_SECTION: case GUMBO_TAG_TABLE:
    case GUMBO_TAG_CAPTION: case GUMBO_TAG_COLGROUP: case GUMBO_TAG_COL: case GUMBO_TAG_THEAD:
    case GUMBO_TAG_TBODY: case GUMBO_TAG_TFOOT: case GUMBO_TAG_TR: case GUMBO_TAG_TD:
    case GUMBO_TAG_TH: case GUMBO_TAG_DIR: case GUMBO_TAG_DD: case GUMBO_TAG_DL:
    case GUMBO_TAG_DT: case GUMBO_TAG_MENU: case GUMBO_TAG_OL: case GUMBO_TAG_UL:
    case GUMBO_TAG_LI: case GUMBO_TAG_BDI: case GUMBO_TAG_BDO: case GUMBO_TAG_OUTPUT:
      return true;
    default:
      return hasAttribute(node, "dir");
  }
}

// Whether the browser's default style sets an inherited property of the element (its font,
// text alignment, list style, colour, white space) to a value of its own, which the box
// around it need not share.
bool setsInheritedByDefault(const GumboNode* node) {
  if (node->v.element.tag_namespace != GUMBO_NAMESPACE_HTML) {
    return false;
  }
  switch (node->v.element.tag) {
    case GUMBO_TAG_I: case GUMBO_TAG_EM: case GUMBO_TAG_CITE: case GUMBO_TAG_VAR:
    case GUMBO_TAG_DFN: case GUMBO_TAG_ADDRESS: case GUMBO_TAG_B: case GUMBO_TAG_STRONG:
    case GUMBO_TAG_TH: case GUMBO_TAG_H1: case GUMBO_TAG_H2: case GUMBO_TAG_H3:
    case GUMBO_TAG_H4: case GUMBO_TAG_H5: case GUMBO_TAG_H6: case GUMBO_TAG_OPTGROUP:
    case GUMBO_TAG_CENTER: case GUMBO_TAG_CAPTION: case GUMBO_TAG_OL: case GUMBO_TAG_PRE:
    case GUMBO_TAG_LISTING: case GUMBO_TAG_XMP: case GUMBO_TAG_PLAINTEXT: case GUMBO_TAG_CODE:
    case GUMBO_TAG_KBD: case GUMBO_TAG_SAMP: case GUMBO_TAG_TT: case GUMBO_TAG_SMALL:
    case GUMBO_TAG_BIG: case GUMBO_TAG_SUB: case GUMBO_TAG_SUP: case GUMBO_TAG_MARK:
    case GUMBO_TAG_HR: case GUMBO_TAG_TABLE: case GUMBO_TAG_NOBR: case GUMBO_TAG_FONT:
      return true;
    case GUMBO_TAG_A:
      return hasAttribute(node, "href");  // a link's colour and cursor
    case GUMBO_TAG_LI:
      return true;  // text-align: match-parent
    case GUMBO_TAG_UL: case GUMBO_TAG_MENU: case GUMBO_TAG_DIR:
      // A nested list's marker style.
      for (const GumboNode* up = node->parent; up != nullptr && isElement(up); up = up->parent) {
        if (isHtml(up, GUMBO_TAG_UL) || isHtml(up, GUMBO_TAG_OL) || isHtml(up, GUMBO_TAG_MENU) ||
            isHtml(up, GUMBO_TAG_DIR)) {
          return true;
        }
      }
      return false;
    default:
      return hasAttribute(node, "align") || attributeIs(node, "dir", "rtl");
  }
}

// The style that applies: the browser's default one and, when the page has any, its own.
struct Sheet {
  bool quirks = false;
  const css::AuthorStyle* author = nullptr;
};

Context scoped(Context ctx, Scope scope, WhiteSpace whiteSpace) {
  ctx.scope = scope;
  ctx.whiteSpace = whiteSpace;
  return ctx;
}

// The same with the white-space shorthand's text-wrap-mode as well.
Context scoped(Context ctx, Scope scope, WhiteSpace whiteSpace, bool wraps) {
  ctx.wraps = wraps;
  return scoped(ctx, scope, whiteSpace);
}

bool isTableSection(const GumboNode* node) {
  return isHtml(node, GUMBO_TAG_TBODY) || isHtml(node, GUMBO_TAG_THEAD) ||
         isHtml(node, GUMBO_TAG_TFOOT);
}

// Replaced elements: what they show is not the page's text, and each is one atomic box in
// its line.
bool isReplaced(GumboTag tag) {
  switch (tag) {
    case GUMBO_TAG_IMG:
    case GUMBO_TAG_IMAGE:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_EMBED:
    case GUMBO_TAG_OBJECT:
    case GUMBO_TAG_VIDEO:
    case GUMBO_TAG_CANVAS:
    case GUMBO_TAG_TEXTAREA:
    case GUMBO_TAG_METER:
    case GUMBO_TAG_PROGRESS:
      return true;
    default:
      return false;
  }
}

Layout uaLayoutOfHtml(const GumboNode* node, const Context& ctx, bool quirks) {
  const Context inner = scoped(ctx, Scope::Normal, ctx.whiteSpace);
  const GumboNode* parent = node->parent;
  if (hasAttribute(node, "hidden")) {
    return {Box::None, inner};
  }
  if (isReplaced(node->v.element.tag)) {
    return {Box::Atomic, inner};
  }
  switch (node->v.element.tag) {
    case GUMBO_TAG_HEAD:
    case GUMBO_TAG_TITLE:
    case GUMBO_TAG_BASE:
    case GUMBO_TAG_LINK:
    case GUMBO_TAG_META:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_NOSCRIPT:  // scripting is on in a browser
    case GUMBO_TAG_TEMPLATE:
    case GUMBO_TAG_DATALIST:
    case GUMBO_TAG_PARAM:
    case GUMBO_TAG_SOURCE:
    case GUMBO_TAG_TRACK:
    case GUMBO_TAG_AREA:
    case GUMBO_TAG_RP:
    case GUMBO_TAG_NOEMBED:
    case GUMBO_TAG_NOFRAMES:
    case GUMBO_TAG_BASEFONT:
    case GUMBO_TAG_BGSOUND:
      return {Box::None, inner};
    case GUMBO_TAG_P:
      return {Box::Block, inner, false, true, false, true};
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_LISTING:
    case GUMBO_TAG_XMP:
    case GUMBO_TAG_PLAINTEXT:
      // pre, or pre-wrap for a pre with the wrap attribute.
      return {Box::Block, scoped(ctx, Scope::Normal, WhiteSpace::Preserve,
                                 isHtml(node, GUMBO_TAG_PRE) && hasAttribute(node, "wrap"))};
    case GUMBO_TAG_TABLE:
      // The quirks style sheet gives tables white-space: normal.
      return {Box::Block,
              quirks ? scoped(ctx, Scope::Normal, WhiteSpace::Collapse, true)
                     : scoped(ctx, Scope::Normal, ctx.whiteSpace),
              true};
    case GUMBO_TAG_HTML:
    case GUMBO_TAG_BODY:
    case GUMBO_TAG_ADDRESS:
    case GUMBO_TAG_ARTICLE:
    case GUMBO_TAG_ASIDE:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_CENTER:
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_FIGURE:
    case GUMBO_TAG_FIGCAPTION:
    case GUMBO_TAG_FOOTER:
    case GUMBO_TAG_HEADER:
    case GUMBO_TAG_HGROUP:
    case GUMBO_TAG_HR:
    case GUMBO_TAG_MAIN:
    case GUMBO_TAG_NAV:
    case GUMBO_TAG_SECTION:
    case GUMBO_TAG_H1:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_H4:
    case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
    case GUMBO_TAG_DIR:
    case GUMBO_TAG_MENU:
    case GUMBO_TAG_OL:
    case GUMBO_TAG_UL:
    case GUMBO_TAG_LI:
    case GUMBO_TAG_DL:
    case GUMBO_TAG_DT:
    case GUMBO_TAG_DD:
    case GUMBO_TAG_FIELDSET:
    case GUMBO_TAG_LEGEND:
    case GUMBO_TAG_SUMMARY:
    case GUMBO_TAG_CAPTION:
    case GUMBO_TAG_FRAMESET:
    case GUMBO_TAG_OPTION:  // outside a select
    case GUMBO_TAG_OPTGROUP:
      return {Box::Block, inner};
    case GUMBO_TAG_DETAILS:
      return {Box::Block,
              scoped(ctx, hasAttribute(node, "open") ? Scope::Normal : Scope::ClosedDetails,
                     ctx.whiteSpace)};
    case GUMBO_TAG_FORM:
      // A form the parser left inside table markup is not rendered.
      if (parent != nullptr && (isHtml(parent, GUMBO_TAG_TABLE) || isTableSection(parent) ||
                                isHtml(parent, GUMBO_TAG_TR))) {
        return {Box::None, inner};
      }
      return {Box::Block, inner};
    case GUMBO_TAG_THEAD:
    case GUMBO_TAG_TBODY:
    case GUMBO_TAG_TFOOT:
    case GUMBO_TAG_COLGROUP:
    case GUMBO_TAG_COL:
      return {Box::RowGroup, inner};
    case GUMBO_TAG_TR:
      return {Box::Row, inner};
    case GUMBO_TAG_TD:
    case GUMBO_TAG_TH:
      return {Box::Cell, hasAttribute(node, "nowrap")
                             ? scoped(ctx, Scope::Normal, WhiteSpace::Collapse, false)
                             : inner};
    case GUMBO_TAG_BR:
      return {Box::Break, inner};
    case GUMBO_TAG_NOBR:
      return {Box::Inline, scoped(ctx, Scope::Normal, WhiteSpace::Collapse, false)};
    case GUMBO_TAG_INPUT:
      return {attributeIs(node, "type", "hidden") ? Box::None : Box::Atomic, inner};
    case GUMBO_TAG_AUDIO:
      return {hasAttribute(node, "controls") ? Box::Atomic : Box::None, inner};
    case GUMBO_TAG_BUTTON:
    case GUMBO_TAG_MARQUEE:
      return {Box::InlineBlock, inner};
    case GUMBO_TAG_SELECT:
      // A form control: it takes room in its line, and its options have lines of their own.
      return {Box::InlineBlock, scoped(ctx, Scope::Select, ctx.whiteSpace)};
    case GUMBO_TAG_UNKNOWN:
      // Elements newer than gumbo's list of tags.
      if (isNamed(node, "dialog")) {
        return {hasAttribute(node, "open") ? Box::Block : Box::None, inner};
      }
      if (isNamed(node, "search")) {
        return {Box::Block, inner};
      }
      return {Box::Inline, inner};
    default:
      return {Box::Inline, inner};
  }
}

// Under the browser's default style sheet; `ctx` is what the parent grants its children.
Layout uaLayoutOf(const GumboNode* node, const Context& ctx, bool quirks) {
  const GumboNamespaceEnum ns = node->v.element.tag_namespace;
  const GumboTag tag = node->v.element.tag;
  switch (ctx.scope) {
    case Scope::Select:
    case Scope::OptGroup:
      // A select shows its options as blocks, whatever their own style says.
      if (ns == GUMBO_NAMESPACE_HTML && tag == GUMBO_TAG_OPTION) {
        return {Box::Block, scoped(ctx, Scope::Normal, ctx.whiteSpace)};
      }
      if (ctx.scope == Scope::Select && ns == GUMBO_NAMESPACE_HTML && tag == GUMBO_TAG_OPTGROUP) {
        return {Box::Block, scoped(ctx, Scope::OptGroup, ctx.whiteSpace)};
      }
      return {Box::None, ctx};
    case Scope::Svg:
      if (ns == GUMBO_NAMESPACE_SVG) {
        if (isNamed(node, "text")) {
          return {Box::Block, scoped(ctx, Scope::SvgText, WhiteSpace::Collapse)};
        }
        if (tag == GUMBO_TAG_FOREIGNOBJECT) {
          return {Box::Block, scoped(ctx, Scope::Normal, WhiteSpace::Collapse)};
        }
        if (tag == GUMBO_TAG_SVG || tag == GUMBO_TAG_A || isNamed(node, "g") ||
            isNamed(node, "switch")) {
          return {Box::Inline, ctx};
        }
      }
      return {Box::None, ctx};
    case Scope::SvgText:
      if (ns == GUMBO_NAMESPACE_SVG &&
          (tag == GUMBO_TAG_A || isNamed(node, "tspan") || isNamed(node, "textPath"))) {
        return {Box::Inline, ctx};
      }
      return {Box::None, ctx};
    case Scope::ClosedDetails:  // the caller picks the summary out
    case Scope::Normal:
      break;
  }
  if (ns == GUMBO_NAMESPACE_SVG) {
    return {Box::InlineBlock, scoped(ctx, Scope::Svg, WhiteSpace::Collapse)};
  }
  if (ns == GUMBO_NAMESPACE_MATHML) {
    // Every MathML element lays out as a block of its own.
    return {Box::Block, scoped(ctx, Scope::Normal, WhiteSpace::Collapse)};
  }
  return uaLayoutOfHtml(node, ctx, quirks);
}

const GumboNode* firstSummary(const GumboNode* details) {
  const GumboVector& children = childNodes(details);
  for (unsigned i = 0; i < children.length; ++i) {
    if (isHtml(childAt(children, i), GUMBO_TAG_SUMMARY)) {
      return childAt(children, i);
    }
  }
  return nullptr;
}

// How far the page's own display may change an element.
enum class Restyle : std::uint8_t {
  Free,      // any display
  Replaced,  // nothing inside is rendered: block-level or inline-level, or none
  Break,     // br: a line break, or none
  Fixed,     // stays as the browser's default style has it (what is never rendered); none applies
};

Restyle restyleOf(const GumboNode* node, const Context& parent) {
  if (parent.scope != Scope::Normal && parent.scope != Scope::ClosedDetails) {
    return Restyle::Fixed;  // options of a select, SVG graphics: only display: none applies
  }
  if (node->v.element.tag_namespace != GUMBO_NAMESPACE_HTML) {
    return node->v.element.tag == GUMBO_TAG_SVG ? Restyle::Free : Restyle::Fixed;
  }
  if (isReplaced(node->v.element.tag)) {
    return Restyle::Replaced;
  }
  switch (node->v.element.tag) {
    case GUMBO_TAG_BR:
      return Restyle::Break;
    case GUMBO_TAG_TEMPLATE:  // its content is not among its children
      return Restyle::Replaced;
    case GUMBO_TAG_INPUT:
      return attributeIs(node, "type", "hidden") ? Restyle::Fixed : Restyle::Replaced;
    case GUMBO_TAG_AUDIO:
      return hasAttribute(node, "controls") ? Restyle::Replaced : Restyle::Fixed;
    case GUMBO_TAG_NOSCRIPT:
    case GUMBO_TAG_AREA:
    case GUMBO_TAG_PARAM:
    case GUMBO_TAG_SOURCE:
    case GUMBO_TAG_TRACK:
      return Restyle::Fixed;
    case GUMBO_TAG_FORM: {
      // One that the parser left inside table markup has no box.
      const GumboNode* up = node->parent;
      return up != nullptr &&
                     (isHtml(up, GUMBO_TAG_TABLE) || isTableSection(up) || isHtml(up, GUMBO_TAG_TR))
                 ? Restyle::Fixed
                 : Restyle::Free;
    }
    default:
      return Restyle::Free;
  }
}

// The words of a display value, in any order and in either syntax ("inline-flex",
// "inline flex", "block flow list-item").
std::optional<Display> parseDisplay(std::string_view value) {
  enum class Outer : std::uint8_t { Unset, Block, Inline };
  enum class Inner : std::uint8_t { Unset, Flow, FlowRoot, Table, Flex, Grid, Ruby };
  Outer outer = Outer::Unset;
  Inner inner = Inner::Unset;
  bool listItem = false;
  std::optional<Display> internal;
  std::size_t words = 0;
  while (!value.empty()) {
    const std::size_t space = value.find(' ');
    const std::string_view word = value.substr(0, space);
    value = space == std::string_view::npos ? std::string_view() : value.substr(space + 1);
    if (word.empty()) {
      continue;
    }
    ++words;
    if (word == "block") {
      outer = Outer::Block;
    } else if (word == "inline" || word == "run-in") {
      outer = Outer::Inline;
    } else if (word == "flow") {
      inner = Inner::Flow;
    } else if (word == "flow-root") {
      inner = Inner::FlowRoot;
    } else if (word == "table") {
      inner = Inner::Table;
    } else if (word == "flex" || word == "-webkit-box") {
      inner = Inner::Flex;
    } else if (word == "grid") {
      inner = Inner::Grid;
    } else if (word == "ruby") {
      inner = Inner::Ruby;
    } else if (word == "math") {
      inner = Inner::Flow;
    } else if (word == "list-item") {
      listItem = true;
    } else if (word == "inline-block") {
      outer = Outer::Inline, inner = Inner::FlowRoot;
    } else if (word == "inline-table") {
      outer = Outer::Inline, inner = Inner::Table;
    } else if (word == "inline-flex" || word == "-webkit-inline-box") {
      outer = Outer::Inline, inner = Inner::Flex;
    } else if (word == "inline-grid") {
      outer = Outer::Inline, inner = Inner::Grid;
    } else if (word == "none") {
      internal = Display{Box::None};
    } else if (word == "contents") {
      internal = Display{Box::Contents};
    } else if (word == "table-row-group" || word == "table-header-group" ||
               word == "table-footer-group") {
      internal = Display{Box::RowGroup};
    } else if (word == "table-row") {
      internal = Display{Box::Row};
    } else if (word == "table-cell") {
      internal = Display{Box::Cell};
    } else if (word == "table-column" || word == "table-column-group") {
      internal = Display{Box::EmptyBlock, false, false, true};
    } else if (word == "table-caption") {
      internal = Display{Box::Block, false, false, true};
    } else if (startsWithIgnoringAsciiCase(word, "ruby-")) {
      internal = Display{Box::Inline};
    } else {
      return std::nullopt;
    }
  }
  if (internal) {
    return words == 1 ? internal : std::nullopt;
  }
  if (words == 0) {
    return std::nullopt;
  }
  if (outer == Outer::Unset) {
    // A value without its outer display is block-level, but ruby is inline.
    outer =
        inner == Inner::Ruby || (inner == Inner::Unset && !listItem) ? Outer::Inline : Outer::Block;
  }
  const bool block = outer == Outer::Block;
  switch (inner) {
    case Inner::Ruby:
      return Display{block ? Box::Block : Box::Inline, false, false, false, true};
    case Inner::Unset:
    case Inner::Flow:
      return Display{block ? Box::Block : Box::Inline};
    case Inner::FlowRoot:
      return Display{block ? Box::Block : Box::InlineBlock};
    case Inner::Table:
      return Display{block ? Box::Block : Box::InlineBlock, true};
    case Inner::Flex:
    case Inner::Grid:
      return Display{block ? Box::Block : Box::InlineBlock, false, true};
  }
  return std::nullopt;
}

// A child of a ruby container is inline-level: a block container becomes an inline box, any
// other block-level box its inline-level form.
Box inlinified(Box box, const Display& display) {
  switch (box) {
    case Box::Block:
      return display.table || display.blockifiesItems ? Box::InlineBlock : Box::Inline;
    case Box::EmptyBlock:
      return Box::Atomic;
    default:
      return box;
  }
}

// A float, an absolutely positioned box and a flex or grid item are block-level.
Box blockified(Box box) {
  switch (box) {
    case Box::Inline:
    case Box::InlineBlock:
    case Box::RowGroup:
    case Box::Row:
    case Box::Cell:
      return Box::Block;
    case Box::Atomic:
      return Box::EmptyBlock;
    default:
      return box;
  }
}

bool isBlockLevel(Box box) {
  return box == Box::Block || box == Box::EmptyBlock;
}

// The computed value of a property the element inherits from its parent: the page's value
// with the CSS-wide keywords, else the browser's default `ua`.
template <typename T, typename Parse>
T inheritedValue(std::optional<std::string_view> value, T parent, T ua, T initial, Parse parse) {
  if (!value) {
    return ua;
  }
  if (*value == "inherit" || *value == "unset") {
    return parent;
  }
  if (*value == "initial") {
    return initial;
  }
  if (*value == "revert") {
    return ua;
  }
  return parse(*value).value_or(ua);
}

std::optional<WhiteSpace> parseWhiteSpace(std::string_view value) {
  if (value == "collapse") return WhiteSpace::Collapse;
  if (value == "preserve" || value == "break-spaces") return WhiteSpace::Preserve;
  if (value == "preserve-breaks") return WhiteSpace::PreserveBreaks;
  if (value == "preserve-spaces") return WhiteSpace::PreserveSpaces;
  return std::nullopt;
}

std::optional<bool> parseWraps(std::string_view value) {
  if (value == "wrap") return true;
  if (value == "nowrap") return false;
  return std::nullopt;
}

std::optional<Visibility> parseVisibility(std::string_view value) {
  if (value == "visible") return Visibility::Visible;
  if (value == "hidden") return Visibility::Hidden;
  if (value == "collapse") return Visibility::Collapse;
  return std::nullopt;
}

std::optional<Transform> parseTransform(std::string_view value) {
  Transform transform;
  while (!value.empty()) {
    const std::size_t space = value.find(' ');
    const std::string_view word = value.substr(0, space);
    value = space == std::string_view::npos ? std::string_view() : value.substr(space + 1);
    if (word == "none" || word.empty()) {
      continue;
    }
    if (word == "uppercase") {
      transform.letterCase = text_transform::Case::Upper;
    } else if (word == "lowercase") {
      transform.letterCase = text_transform::Case::Lower;
    } else if (word == "capitalize") {
      transform.letterCase = text_transform::Case::Capitalize;
    } else if (word == "full-width") {
      transform.fullWidth = true;
    } else if (word == "full-size-kana") {
      transform.fullSizeKana = true;
    } else if (word == "math-auto") {
      transform.mathAuto = true;
    } else {
      return std::nullopt;
    }
  }
  return transform;
}

// Form controls reset text-transform in the browser's default style sheet.
bool resetsTextTransform(const GumboNode* node) {
  return isHtml(node, GUMBO_TAG_BUTTON) || isHtml(node, GUMBO_TAG_INPUT) ||
         isHtml(node, GUMBO_TAG_SELECT) || isHtml(node, GUMBO_TAG_TEXTAREA);
}

// Whether a non-inherited keyword property (position, float) takes the element out of flow.
bool outOfFlowBy(std::optional<std::string_view> value, bool parent,
                 bool (*outOfFlow)(std::string_view)) {
  if (!value || *value == "initial" || *value == "unset" || *value == "revert") {
    return false;
  }
  if (*value == "inherit") {
    return parent;
  }
  return outOfFlow(*value);
}

// The layout under the page's own style: its cascaded values over the browser's default.
Layout styled(const GumboNode* node, const Layout& ua, const Context& parent,
              const css::AuthorStyle& author) {
  using css::Property;
  const css::AuthorStyle::Values values = author.valuesOf(node);
  const auto valueOf = [&values](Property property) {
    return values[static_cast<std::size_t>(property)];
  };
  Layout out = ua;
  Context& kids = out.children;
  kids.whiteSpace = inheritedValue(valueOf(Property::WhiteSpaceCollapse), parent.whiteSpace,
                                   ua.children.whiteSpace, WhiteSpace::Collapse, parseWhiteSpace);
  kids.wraps = inheritedValue(valueOf(Property::TextWrapMode), parent.wraps, ua.children.wraps,
                              true, parseWraps);
  // A select draws its options itself: their own visibility does not count.
  kids.visibility = parent.scope == Scope::Select || parent.scope == Scope::OptGroup
                        ? parent.visibility
                        : inheritedValue(valueOf(Property::Visibility), parent.visibility,
                                         parent.visibility, Visibility::Visible, parseVisibility);
  kids.transform = inheritedValue(valueOf(Property::TextTransform), parent.transform,
                                  resetsTextTransform(node) ? Transform{} : parent.transform,
                                  Transform{}, parseTransform);
  out.visible = kids.visibility == Visibility::Visible;

  const Display uaDisplay{ua.box, ua.table, false, false, isHtml(node, GUMBO_TAG_RUBY)};
  Display display = uaDisplay;
  const Restyle restyle = restyleOf(node, parent);
  if (const auto value = valueOf(Property::Display)) {
    if (*value == "inherit") {
      display = parent.display;
    } else if (*value == "initial" || *value == "unset") {
      display = Display{Box::Inline};
    } else if (*value != "revert") {
      display = parseDisplay(*value).value_or(uaDisplay);
    }
  }
  Box box = display.box;
  switch (restyle) {
    case Restyle::Free:
      // A select and an svg draw their content themselves: without a box of their own,
      // nothing of them is rendered.
      if (box == Box::Contents &&
          (isHtml(node, GUMBO_TAG_SELECT) || node->v.element.tag == GUMBO_TAG_SVG)) {
        box = Box::None;
      }
      if ((isHtml(node, GUMBO_TAG_BUTTON) || isHtml(node, GUMBO_TAG_SELECT)) &&
          (box == Box::Inline || box == Box::RowGroup || box == Box::Row || box == Box::Cell ||
           box == Box::EmptyBlock)) {
        box = Box::InlineBlock;  // a form control is an atomic box whatever its display
      }
      break;
    case Restyle::Replaced:
      box = box == Box::None || box == Box::Contents ? Box::None
            : isBlockLevel(box)                      ? Box::EmptyBlock
                                                     : Box::Atomic;
      break;
    case Restyle::Break:
      box = box == Box::None || box == Box::Contents ? Box::None : Box::Break;
      break;
    case Restyle::Fixed:
      box = box == Box::None ? Box::None : ua.box;
      break;
  }
  // The root element is a block: what its children inherit as display is a block's.
  if (restyle == Restyle::Free && node->parent != nullptr &&
      node->parent->type == GUMBO_NODE_DOCUMENT && box != Box::None) {
    box = box == Box::Contents ? Box::Block : blockified(box);
  }
  const bool floats = outOfFlowBy(valueOf(Property::Float), parent.floats,
                                  [](std::string_view v) { return v != "none"; });
  const bool positioned =
      outOfFlowBy(valueOf(Property::Position), parent.positioned,
                  [](std::string_view v) { return v == "absolute" || v == "fixed"; });
  const bool boxed = box != Box::None && box != Box::Contents && box != Box::Break;
  // A flex or grid item does not float: it stays in its container's flow. An absolutely
  // positioned child of a flex or grid container leaves no line open: the text around it is
  // in flex items of its own.
  out.positioned = boxed && positioned;
  // Nor does a child of a ruby container.
  out.outOfFlow = (out.positioned && !parent.blockifyChildren) ||
                  (boxed && floats && !parent.blockifyChildren && !parent.inlinifyChildren);
  if (boxed && (out.outOfFlow || parent.blockifyChildren) && restyle != Restyle::Fixed) {
    // A blockified table column is a block container like any other: its content counts.
    box = restyle == Restyle::Free && display.captionOrColumn ? Box::Block : blockified(box);
  } else if (boxed && parent.inlinifyChildren && restyle == Restyle::Free) {
    box = inlinified(box, display);
  }
  out.box = box;
  // A p has its two line breaks in any display but a row's and a cell's.
  out.paragraph = isHtml(node, GUMBO_TAG_P) &&
                  (box == Box::Inline || box == Box::Block || box == Box::InlineBlock ||
                   box == Box::EmptyBlock || box == Box::RowGroup);
  out.table = display.table && (box == Box::Block || box == Box::InlineBlock);
  out.captionOrColumn = display.captionOrColumn && restyle == Restyle::Free && !out.outOfFlow &&
                        !parent.blockifyChildren;
  kids.blockifyChildren =
      box == Box::Contents ? parent.blockifyChildren : display.blockifiesItems && boxed;
  kids.inlinifyChildren = box == Box::Contents ? parent.inlinifyChildren : display.ruby && boxed;
  kids.floats = floats;
  kids.positioned = positioned;
  if (const auto value = valueOf(Property::UnicodeBidi)) {
    if (*value == "inherit") {
      kids.isolates = parent.isolates;
    } else if (*value != "revert") {
      kids.isolates = *value != "normal" && *value != "initial" && *value != "unset";
    }
  }
  kids.display = Display{box, out.table, display.blockifiesItems, out.captionOrColumn, display.ruby};
  return out;
}

// Whether the element's display is a list item's: the browser's default for an li, or the
// page's display that says list-item.
bool isListItem(const GumboNode* node, const Sheet& sheet) {
  const auto value =
      sheet.author != nullptr ? sheet.author->valueOf(node, css::Property::Display) : std::nullopt;
  if (!value || *value == "revert") {
    return isHtml(node, GUMBO_TAG_LI);
  }
  for (std::string_view rest = *value; !rest.empty();) {
    const std::size_t space = rest.find(' ');
    if (rest.substr(0, space) == "list-item") {
      return true;
    }
    rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
  }
  return false;
}

// An inline list item has its marker inside its first line, and so in quirks mode has an li
// outside any list: a box there, and the space after it is preserved where the item
// preserves spaces.
bool hasInsideMarker(const GumboNode* node, const Layout& layout, const Sheet& sheet) {
  if (layout.box == Box::Inline) {
    return isListItem(node, sheet);
  }
  if (layout.box != Box::Block || !sheet.quirks || !isHtml(node, GUMBO_TAG_LI) ||
      !isListItem(node, sheet)) {
    return false;
  }
  for (const GumboNode* up = node->parent; up != nullptr && isElement(up); up = up->parent) {
    if (isHtml(up, GUMBO_TAG_UL) || isHtml(up, GUMBO_TAG_OL) || isHtml(up, GUMBO_TAG_MENU) ||
        isHtml(up, GUMBO_TAG_DIR)) {
      return false;
    }
  }
  return true;
}

Layout layoutOf(const GumboNode* node, const Context& ctx, const Sheet& sheet) {
  Layout layout = uaLayoutOf(node, ctx, sheet.quirks);
  layout.children.isolates = isolatesByDefault(node);
  if (sheet.author != nullptr) {
    layout.children.display = Display{layout.box, layout.table, false};
    layout.children.blockifyChildren = false;
    layout.children.inlinifyChildren = false;
    layout.children.floats = false;
    layout.children.positioned = false;
    layout = styled(node, layout, ctx, *sheet.author);
  } else {
    if (ctx.inlinifyChildren) {
      layout.box = inlinified(layout.box, Display{layout.box, layout.table});
    }
    layout.children.inlinifyChildren = layout.box == Box::Contents
                                           ? ctx.inlinifyChildren
                                           : isHtml(node, GUMBO_TAG_RUBY) && layout.box != Box::None;
  }
  // Text of white space alone between the boxes of a table or of flex items has no box.
  Context& kids = layout.children;
  kids.dropsWhiteSpaceText = layout.box == Box::Contents
                                 ? ctx.dropsWhiteSpaceText
                                 : layout.table || layout.box == Box::Row ||
                                       layout.box == Box::RowGroup || kids.blockifyChildren;
  layout.marker = hasInsideMarker(node, layout, sheet);
  return layout;
}

// A child's layout inside a parent that renders children under `ctx`.
Layout childLayout(const GumboNode* parent, const GumboNode* child, Context ctx,
                   const Sheet& sheet) {
  if (ctx.scope == Scope::ClosedDetails) {
    if (child != firstSummary(parent)) {
      return {Box::None, ctx};
    }
    ctx.scope = Scope::Normal;
  }
  return layoutOf(child, ctx, sheet);
}

bool textRendered(Scope scope) { return scope == Scope::Normal || scope == Scope::SvgText; }

bool isCollapsible(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool isAsciiWhiteSpace(char c) { return isCollapsible(c) || c == '\f'; }

bool isWhiteSpaceOnly(std::string_view text) {
  return std::all_of(text.begin(), text.end(), isCollapsible);
}

// The last rendered row of a table in tree order, which gets no "\n" after it.
const GumboNode* lastRenderedRow(const GumboNode* table, const Context& ctx, const Sheet& sheet) {
  // Content that is no row, row group, caption or column is held by an anonymous row: after
  // it, no element is the last row.
  auto inAnonymousRow = [&sheet](const GumboNode* node, const Context& in, Box& box) {
    if (isText(node)) {
      return !isWhiteSpaceOnly(node->v.text.text);
    }
    if (!isElement(node)) {
      return false;
    }
    const Layout layout = layoutOf(node, in, sheet);
    box = layout.box;
    return box != Box::None && box != Box::Row && box != Box::RowGroup && !layout.captionOrColumn;
  };
  const GumboNode* last = nullptr;
  const GumboVector& children = childNodes(table);
  for (unsigned i = 0; i < children.length; ++i) {
    const GumboNode* child = childAt(children, i);
    Box box = Box::None;
    if (inAnonymousRow(child, ctx, box)) {
      last = nullptr;
    } else if (box == Box::Row) {
      last = child;
    } else if (box == Box::RowGroup) {
      const Context groupCtx = layoutOf(child, ctx, sheet).children;
      const GumboVector& rows = childNodes(child);
      for (unsigned j = 0; j < rows.length; ++j) {
        Box rowBox = Box::None;
        if (inAnonymousRow(childAt(rows, j), groupCtx, rowBox)) {
          last = nullptr;
        } else if (rowBox == Box::Row) {
          last = childAt(rows, j);
        }
      }
    }
  }
  return last;
}

// The last cell of a row. Whatever else the row renders after it is wrapped in a cell of its
// own, so that the last td is then not the last cell.
const GumboNode* lastRenderedCell(const GumboNode* row, const Context& ctx, const Sheet& sheet) {
  const GumboVector& children = childNodes(row);
  for (unsigned i = children.length; i > 0; --i) {
    const GumboNode* child = childAt(children, i - 1);
    if (isText(child)) {
      if (!isWhiteSpaceOnly(child->v.text.text)) {
        return nullptr;
      }
    } else if (isElement(child)) {
      const Box box = layoutOf(child, ctx, sheet).box;
      if (box == Box::Cell) {
        return child;
      }
      if (box != Box::None) {
        return nullptr;
      }
    }
  }
  return nullptr;
}

// The layout of the next box after `node` (rendered under `ctx`, its parent's), white space
// and what has no box passed; nothing when text (then `textFirst` is set) or the parent's end
// comes first.
std::optional<Layout> nextBox(const GumboNode* node, const Context& ctx, const Sheet& sheet,
                              bool* textFirst = nullptr) {
  const GumboNode* parent = node->parent;
  const GumboVector& siblings = childNodes(parent);
  for (unsigned i = node->index_within_parent + 1; i < siblings.length; ++i) {
    const GumboNode* sibling = childAt(siblings, i);
    if (isText(sibling)) {
      if (!isWhiteSpaceOnly(sibling->v.text.text)) {
        if (textFirst != nullptr) {
          *textFirst = true;
        }
        return std::nullopt;
      }
    } else if (isElement(sibling)) {
      Layout next = childLayout(parent, sibling, ctx, sheet);
      if (next.box != Box::None) {
        return next;
      }
    }
  }
  return std::nullopt;
}

// Whether, after a cell straight in a table or row group, the anonymous row around it holds
// more: text or any box up to the next row, row group, caption or column (the rest is
// wrapped in cells of that row).
bool contentFollowsInRow(const GumboNode* node, const Context& ctx, const Sheet& sheet) {
  bool text = false;
  const std::optional<Layout> next = nextBox(node, ctx, sheet, &text);
  return text ||
         (next && next->box != Box::Row && next->box != Box::RowGroup && !next->captionOrColumn);
}

// What comes after a table part that has no table of its own, in the anonymous table that
// holds it with the table parts beside it.
enum class RunGoesOn : std::uint8_t { WithARow, NoMore, PastItsParent };

// Whether, among the children of `parent` from index `from` on (rendered under `ctx`), a row
// box comes before the anonymous table ends, or the parent's children end first. A row box is
// a row, a cell (in a row of its own) or a row group with content; a caption, a column, white
// space and what is not rendered pass; anything else ends the table. Inside a row group, any
// content is in a row. In a row (`inRow`), the table stands in an anonymous cell, which the
// row's own next cell ends. Walked with a stack of its own, over display: contents and row
// groups.
RunGoesOn rowAmong(const GumboNode* parent, unsigned from, const Context& ctx, bool inGroup,
                   bool inRow, const Sheet& sheet) {
  struct Level {
    const GumboNode* node;
    unsigned next;
    Context ctx;
    bool inGroup;
    bool inRow;
  };
  std::vector<Level> stack{{parent, from, ctx, inGroup, inRow}};
  while (!stack.empty()) {
    Level& level = stack.back();
    const GumboVector& children = childNodes(level.node);
    if (level.next >= children.length) {
      stack.pop_back();
      continue;
    }
    const GumboNode* child = childAt(children, level.next++);
    const bool grouped = level.inGroup;
    if (isText(child)) {
      if (isWhiteSpaceOnly(child->v.text.text)) {
        continue;
      }
      return grouped ? RunGoesOn::WithARow : RunGoesOn::NoMore;
    }
    if (!isElement(child)) {
      continue;
    }
    const Layout layout = childLayout(level.node, child, level.ctx, sheet);
    switch (layout.box) {
      case Box::None:
        continue;
      case Box::Contents:
        stack.push_back({child, 0, layout.children, grouped, level.inRow});
        continue;
      case Box::RowGroup:
        stack.push_back({child, 0, layout.children, true, false});
        continue;
      case Box::Cell:
        return level.inRow ? RunGoesOn::NoMore : RunGoesOn::WithARow;
      case Box::Row:
        return RunGoesOn::WithARow;
      default:
        if (layout.captionOrColumn) {
          continue;
        }
        return grouped ? RunGoesOn::WithARow : RunGoesOn::NoMore;
    }
  }
  return RunGoesOn::PastItsParent;
}

std::uint32_t decodeAt(std::string_view text, std::size_t pos) {
  const auto b0 = static_cast<unsigned char>(text[pos]);
  auto cont = [&](std::size_t k) {
    return pos + k < text.size() ? static_cast<unsigned char>(text[pos + k]) & 0x3Fu : 0u;
  };
  if (b0 < 0x80) return b0;
  if (b0 < 0xE0) return ((b0 & 0x1Fu) << 6) | cont(1);
  if (b0 < 0xF0) return ((b0 & 0x0Fu) << 12) | (cont(1) << 6) | cont(2);
  return ((b0 & 0x07u) << 18) | (cont(1) << 12) | (cont(2) << 6) | cont(3);
}

std::uint32_t lastCodePoint(std::string_view text) {
  std::size_t pos = text.size();
  while (pos > 0) {
    --pos;
    if (!isUtf8Continuation(text[pos])) {
      return decodeAt(text, pos);
    }
  }
  return 0;
}

constexpr std::uint32_t kZeroWidthSpace = 0x200B;
constexpr std::uint32_t kObjectReplacement = 0xFFFC;

// The language of an element: the lang attribute of it or of its nearest ancestor.
std::string_view languageOf(const GumboNode* node) {
  for (; node != nullptr && isElement(node); node = node->parent) {
    if (const GumboAttribute* lang = findAttribute(node, "lang")) {
      return lang->value;
    }
  }
  return {};
}

// What a box hands its children by inheritance, of what changes their text.
struct InheritedStyle {
  WhiteSpace whiteSpace = WhiteSpace::Collapse;
  bool wraps = true;
  Visibility visibility = Visibility::Visible;
  Transform transform;
  bool operator==(const InheritedStyle&) const = default;
};

InheritedStyle inheritedOf(const Context& ctx) {
  return {ctx.whiteSpace, ctx.wraps, ctx.visibility, ctx.transform};
}

// How a text node's parent renders it.
struct TextStyle {
  WhiteSpace whiteSpace;
  bool wraps;
  bool visible;
  const Transform* transform;  // nothing when none applies
  const GumboNode* parent;
};

// Where the text collector stands in its line: all it keeps but what it has written.
struct CollectorPosition {
  bool capturing_ = true;
  bool pendingSpaceOwned_ = true;
  bool spacesAfterPreservedBreak_ = false;
  bool started_ = false;
  int pendingBreaks_ = 0;
  bool lineHasContent_ = false;
  bool pendingSpace_ = false;
  bool pendingSegmentBreak_ = false;
  bool pendingSpaceVisible_ = true;
  bool lastAtomic_ = false;
  bool wordBefore_ = false;
  bool lastInWord_ = false;
  std::size_t spaceAt_ = std::string::npos;
};

// Builds innerText: CSS white-space processing within lines, the required line breaks of
// blocks (merged, and dropped at both ends), and the strings of br, cells and rows. Text that
// is not visible takes its room in the line (spaces around it stay apart) but is not written.
class TextCollector : private CollectorPosition {
 public:
  // What a float or an absolutely positioned box leaves open of the line around it.
  struct LineState {
    bool lineHasContent = false;
    bool pendingSpace = false;
    bool pendingSegmentBreak = false;
    bool pendingSpaceVisible = true;
    bool lastAtomic = false;
    bool wordBefore = false;
    std::size_t spaceAt = std::string::npos;
    bool pendingSpaceOwned = true;
    bool spacesAfterPreservedBreak = false;
  };

  TextCollector(std::string& out, bool styled) : out_(out), styled_(styled) {}

  void text(std::string_view s, const TextStyle& style) {
    switch (style.whiteSpace) {
      case WhiteSpace::Preserve:
        preserved(s, style);
        return;
      case WhiteSpace::PreserveSpaces: {
        // Spaces and tabs stay; a segment break becomes a space.
        std::string spaces(s);
        std::replace(spaces.begin(), spaces.end(), '\n', ' ');
        preserved(spaces, style);
        return;
      }
      case WhiteSpace::PreserveBreaks: {
        std::size_t start = 0;
        for (std::size_t nl = s.find('\n'); nl != std::string_view::npos;
             start = nl + 1, nl = s.find('\n', start)) {
          collapsed(s.substr(start, nl - start), style);
          endLine();
          lastInWord_ = false;  // the text after reads on from a line break
          if (style.visible) {
            put("\n");
          }
        }
        collapsed(s.substr(start), style);
        return;
      }
      case WhiteSpace::Collapse:
        collapsed(s, style);
        return;
    }
  }

  // A replaced element: no text, but it keeps the spaces around it apart.
  void atomic() { boxWithoutText(true); }

  void endLine() {
    spacesAfterPreservedBreak_ = false;
    pendingSpace_ = false;
    pendingSegmentBreak_ = false;
    lineHasContent_ = false;
    wordBefore_ = false;
    spaceAt_ = std::string::npos;
  }

  // The marker inside a list item's first line, with a preserved space after it: the
  // collapsible space that follows is kept (the marker's own text is not written).
  void markerWithPreservedSpace() { boxWithoutText(false); }

  // An isolate starts or ends inside the line: a segment break is dropped after preserved
  // spaces only on their side of it.
  void isolateBoundary() {
    if (pendingSpace_ && pendingSegmentBreak_ && spacesAfterPreservedBreak_) {
      pendingSpace_ = false;
      pendingSegmentBreak_ = false;
      spaceAt_ = std::string::npos;
    }
    spacesAfterPreservedBreak_ = false;
  }

  // A br that preserves spaces keeps the collapsible space before it.
  void keepPendingSpace() { flushSpace('\n'); }

  // Whether what comes is written, or only read for the state of the line it is in (the text
  // around an inline element whose own text is asked for). A space that collapses belongs to
  // the text where its run of white space starts.
  void capture(bool on) noexcept { capturing_ = on; }

  // Where the collector stands, and a collector that has written nothing put there: a line
  // read without writing up to an element is read on from the element.
  const CollectorPosition& position() const noexcept { return *this; }
  void resume(const CollectorPosition& position) noexcept {
    static_cast<CollectorPosition&>(*this) = position;
  }
  // Whether a space that collapses, begun in what was written, waits for what follows it.
  bool spaceOfTheWrittenPending() const noexcept { return pendingSpace_ && pendingSpaceOwned_; }

  void requireBreaks(int count) { pendingBreaks_ = std::max(pendingBreaks_, count); }

  // Breaks inside a line that goes on: a space pending before them is written before them.
  void requireBreaksInLine(int count) {
    if (pendingSpace_ && spaceAt_ == std::string::npos) {
      spaceAt_ = out_.size();
    }
    requireBreaks(count);
  }

  void string(std::string_view s) { put(s); }

  bool wordBefore() const noexcept { return wordBefore_; }
  void setWordBefore(bool word) noexcept { wordBefore_ = word; }
  // Capitalize reads on as though the box now entered were not there.
  void resumeWords(bool word) noexcept {
    wordBefore_ = word;
    lastInWord_ = word;
  }
  // Whether the last text or box met in tree order (an inline box aside) ends inside a word:
  // what capitalize reads on from where a box ends and the line around it goes on.
  bool lastInWord() const noexcept { return lastInWord_; }
  // A box other than an inline one starts: its first text starts a word.
  void boxStarts() noexcept {
    wordBefore_ = false;
    lastInWord_ = false;
  }

  // The line around a float goes on after it: a space pending before the float is written
  // before the float's text if the line gets more content, and dropped if it ends.
  LineState enterOutOfFlow() {
    LineState line{lineHasContent_, pendingSpace_, pendingSegmentBreak_, pendingSpaceVisible_,
                   lastAtomic_,     wordBefore_,  spaceAt_,             pendingSpaceOwned_,
                   spacesAfterPreservedBreak_};
    if (pendingSpace_ && spaceAt_ == std::string::npos) {
      line.spaceAt = out_.size();
    }
    return line;
  }

  void leaveOutOfFlow(const LineState& line) {
    lineHasContent_ = line.lineHasContent;
    pendingSpace_ = line.pendingSpace;
    pendingSegmentBreak_ = line.pendingSegmentBreak;
    pendingSpaceVisible_ = line.pendingSpaceVisible;
    lastAtomic_ = line.lastAtomic;
    wordBefore_ = line.wordBefore;
    spaceAt_ = line.pendingSpace ? line.spaceAt : std::string::npos;
    pendingSpaceOwned_ = line.pendingSpaceOwned;
    spacesAfterPreservedBreak_ = line.spacesAfterPreservedBreak;
  }

 private:
  void preserved(std::string_view s, const TextStyle& style) {
    if (s.empty()) {
      return;
    }
    flushSpace(decodeAt(s, 0));
    written(s, style);
    // White space that collapses is dropped after a preserved line break, as at any line's
    // start; a segment break is dropped after preserved spaces that alone follow one, where
    // those spaces wrap.
    lineHasContent_ = s.back() != '\n';
    const std::size_t lineBreak = s.rfind('\n');
    const std::string_view tail = lineBreak == std::string_view::npos ? s : s.substr(lineBreak + 1);
    const bool spaces = !tail.empty() && tail.find_first_not_of(" \t") == std::string_view::npos;
    spacesAfterPreservedBreak_ = style.wraps && spaces &&
                                 (lineBreak != std::string_view::npos || spacesAfterPreservedBreak_);
    lastAtomic_ = false;
  }

  void collapsed(std::string_view s, const TextStyle& style) {
    // White space that collapses away at a line's start still ends a word for capitalize,
    // but only in text that has more than white space (the browser keeps no box for white
    // space alone there; it does inside a line).
    const bool endsWords = lineHasContent_ || !isWhiteSpaceOnly(s);
    std::size_t i = 0;
    while (i < s.size()) {
      if (isCollapsible(s[i])) {
        if (endsWords) {
          wordBefore_ = false;
          lastInWord_ = false;
        }
        if (lineHasContent_ && !pendingSpace_) {
          pendingSpace_ = true;
          pendingSpaceVisible_ = style.visible;
          pendingSpaceOwned_ = capturing_;
        }
        if (s[i] == '\n') {
          pendingSegmentBreak_ = true;
        }
        ++i;
        continue;
      }
      std::size_t end = i + 1;
      while (end < s.size() && !isCollapsible(s[end])) {
        ++end;
      }
      flushSpace(decodeAt(s, i));
      written(s.substr(i, end - i), style);
      lineHasContent_ = true;
      lastAtomic_ = false;
      spacesAfterPreservedBreak_ = false;
      i = end;
    }
  }

  // A piece of a text node's own text, transformed, written when visible.
  void written(std::string_view piece, const TextStyle& style) {
    std::string transformed;
    if (style.transform != nullptr) {
      const bool caseByLanguage = style.transform->letterCase == text_transform::Case::Upper ||
                                  style.transform->letterCase == text_transform::Case::Lower;
      transformed = text_transform::apply(
          piece, *style.transform, caseByLanguage ? languageOf(style.parent) : std::string_view(),
          wordBefore_);
      piece = transformed;
    }
    if (styled_ && !piece.empty()) {
      wordBefore_ = text_transform::continuesWord(lastCodePoint(piece));
      lastInWord_ = wordBefore_;
    }
    if (style.visible) {
      put(piece);
    }
  }

  // A box in the line that writes no text of its own but keeps the spaces around it apart;
  // `replaced` for a replaced element, which the space after it also looks back at.
  void boxWithoutText(bool replaced) {
    flushSpace(kObjectReplacement);
    spacesAfterPreservedBreak_ = false;
    lineHasContent_ = true;
    lastAtomic_ = replaced;
    wordBefore_ = false;
  }

  void flushSpace(std::uint32_t next) {
    if (!pendingSpace_) {
      return;
    }
    const bool segmentBreak = pendingSegmentBreak_;
    const std::size_t at = spaceAt_;
    pendingSpace_ = false;
    pendingSegmentBreak_ = false;
    spaceAt_ = std::string::npos;
    // The white space ended the word where it stood: the text of a float or a positioned box
    // after it may have begun another, which the text after the box reads on.
    if (segmentBreak && spacesAfterPreservedBreak_) {
      return;
    }
    if (segmentBreak) {
      const std::uint32_t previous = lastAtomic_ ? kObjectReplacement : lastCodePoint(out_);
      // A line break next to a zero width space is dropped, not turned into a space.
      if (previous == kZeroWidthSpace || next == kZeroWidthSpace) {
        return;
      }
    }
    if (!pendingSpaceVisible_) {
      return;
    }
    if (!capturing_) {
      // The captured text's own space, kept by what follows it on the line, ends it (or
      // stands before the floats that came since).
      if (pendingSpaceOwned_) {
        out_.insert(at != std::string::npos && at <= out_.size() ? at : out_.size(), " ");
      }
      return;
    }
    if (!pendingSpaceOwned_) {
      return;  // the text before the captured one holds it
    }
    if (at != std::string::npos && at <= out_.size()) {
      out_.insert(at, " ");  // before the floats that came since
    } else {
      put(" ");
    }
  }

  void put(std::string_view s) {
    if (s.empty()) {
      return;
    }
    if (!capturing_) {
      pendingBreaks_ = 0;
      return;
    }
    if (pendingBreaks_ > 0 && started_) {
      out_.append(static_cast<std::size_t>(pendingBreaks_), '\n');
    }
    pendingBreaks_ = 0;
    started_ = true;
    out_.append(s);
  }

  std::string& out_;
  const bool styled_;  // capitalize needs to know what the text before ends with
};

// What the walk keeps for an element: its layout, the last rendered row of the nearest table
// and cell of the nearest row, and what it writes after itself.
struct Frame {
  const GumboNode* node;
  Layout layout;
  const GumboNode* lastRow;
  const GumboNode* lastCell;
  bool separatorAfter = false;    // a cell's tab, a row's line break
  TextCollector::LineState line;  // of the line around a float
  // Of a row group outside a table and of an element without a box: whether a row box of
  // the anonymous table around it comes after it, and whether its children are a group's.
  bool looseGroup = false;
  bool rowAfter = false;
  bool inGroup = false;
  // Of an element without a box: whether a table cell comes next after it in its row.
  bool cellAfter = false;
  // Of an absolutely positioned box whose capitalize reads on from the text before it, while
  // nothing inside it has come yet: whether its inline content is held by anonymous blocks.
  // Its own text is then read anew in the anonymous block, where its words start; the text
  // in its first element (inline or positioned) keeps what it read on from. Cleared as the
  // walk meets its first text or element.
  mutable bool firstRunInAnonymousBlock = false;
  // Of a block container: a block-level child in its flow has just ended, so that inline
  // content from here on is in an anonymous block, where capitalize's words start anew (an
  // absolutely positioned box alone after it is no such content: it reads on).
  mutable bool afterBlockChild = false;
  // What the layout parent is to the cells in it: a row, or a table or row group, whose
  // anonymous row wraps what is no row in cells.
  enum class Cells : std::uint8_t { Loose, InRow, InTable } cells = Cells::Loose;
  // Its parent is an inline box (or an element without a box inside one).
  bool inInline = false;
  // The last of the table parts that an anonymous inline table holds inside an inline box.
  bool endsInlineTable = false;
  // The nearest element with a box, this one or above (for an element without a box: the
  // box its children are laid out in), and what that box's children inherit.
  const GumboNode* layoutParent = nullptr;
  InheritedStyle boxStyle{};
  // An element without a box whose own text is in an anonymous inline box that isolates.
  bool isolatesText = false;
};

// Without a box, an element whose inherited style differs from the box its children are laid
// out in has each of its text children in an anonymous inline box of its own, with its style
// and its unicode-bidi: one that isolates when that is not normal.
bool isolatesOwnText(const GumboNode* node, const Layout& layout, const Frame& parent) {
  if (layout.box != Box::Contents || !layout.children.isolates) {
    return false;
  }
  if (inheritedOf(layout.children) != parent.boxStyle ||
      languageOf(node) != languageOf(parent.layoutParent)) {
    return true;
  }
  for (const GumboNode* n = node; n != nullptr && n != parent.layoutParent; n = n->parent) {
    if (setsInheritedByDefault(n)) {
      return true;
    }
  }
  return false;
}

bool isTablePart(const Layout& layout) {
  return layout.box == Box::Row || layout.box == Box::Cell || layout.box == Box::RowGroup ||
         layout.captionOrColumn;
}

// Whether the next box after `node` is a table part.
bool tablePartFollows(const GumboNode* node, const Frame& parent, const Sheet& sheet) {
  const std::optional<Layout> next = nextBox(node, parent.layout.children, sheet);
  return next && isTablePart(*next);
}

// Whether `node`, a child of `parent` (rendered under `ctx`) that is no table part, goes in the
// anonymous cell that holds what comes before it in a row, table or row group: text or a box
// other than a table part comes before it there.
bool followsInAnonymousCell(const GumboNode* parent, const GumboNode* node, const Context& ctx,
                            const Sheet& sheet) {
  const GumboVector& siblings = childNodes(parent);
  for (unsigned i = node->index_within_parent; i > 0; --i) {
    const GumboNode* sibling = childAt(siblings, i - 1);
    if (isText(sibling)) {
      if (!isWhiteSpaceOnly(sibling->v.text.text)) {
        return true;
      }
    } else if (isElement(sibling)) {
      const Layout layout = childLayout(parent, sibling, ctx, sheet);
      if (layout.box != Box::None) {
        return !isTablePart(layout);
      }
    }
  }
  return false;
}

// Whether a row box comes after `node`, a child of `parent`, in the anonymous table of table
// parts around it (reaching past the parent when the parent is a part of it too).
bool rowFollows(const GumboNode* node, const Frame& parent, const Sheet& sheet) {
  const RunGoesOn after =
      rowAmong(parent.node, node->index_within_parent + 1, parent.layout.children, parent.inGroup,
               parent.cells == Frame::Cells::InRow, sheet);
  return after == RunGoesOn::WithARow || (after == RunGoesOn::PastItsParent && parent.rowAfter);
}

// Whether a table cell comes after `node`, a child of `parent`, in the row around it:
// consecutive cells outside a row share the anonymous row around them, and in a row, or in
// the anonymous row of a table or row group, what follows is wrapped in a cell up to the next
// row. The boxes are those of the layout: what has no box is passed into, and past its end
// when it is the parent.
bool cellFollows(const GumboNode* node, const Frame& parent, const Sheet& sheet) {
  using Cells = Frame::Cells;
  struct Level {
    const GumboNode* node;
    unsigned next;
    Context ctx;
  };
  std::vector<Level> stack{
      {parent.node, static_cast<unsigned>(node->index_within_parent + 1), parent.layout.children}};
  while (!stack.empty()) {
    Level& level = stack.back();
    const GumboVector& children = childNodes(level.node);
    if (level.next >= children.length) {
      stack.pop_back();
      continue;
    }
    const GumboNode* child = childAt(children, level.next++);
    if (isText(child)) {
      if (isWhiteSpaceOnly(child->v.text.text)) {
        continue;
      }
      return parent.cells != Cells::Loose;
    }
    if (!isElement(child)) {
      continue;
    }
    const Layout layout = childLayout(level.node, child, level.ctx, sheet);
    if (layout.box == Box::Contents) {
      stack.push_back({child, 0, layout.children});
    } else if (layout.box != Box::None) {
      switch (parent.cells) {
        case Cells::Loose:
          return layout.box == Box::Cell;
        case Cells::InRow:
          return true;
        case Cells::InTable:
          return layout.box != Box::Row && layout.box != Box::RowGroup && !layout.captionOrColumn;
      }
    }
  }
  return parent.layout.box == Box::Contents && parent.cellAfter;
}

// The frame of an element the walk enters: a table finds its last rendered row, a row its last
// rendered cell; anything else keeps those of the table and row around it.
Frame frameOf(const GumboNode* node, const Layout& layout, const GumboNode* lastRow,
              const GumboNode* lastCell, const Sheet& sheet) {
  Frame frame{node, layout, lastRow, lastCell, false, {}};
  frame.layoutParent = node;
  frame.boxStyle = inheritedOf(layout.children);
  frame.cells = layout.box == Box::Row                        ? Frame::Cells::InRow
                : layout.table || layout.box == Box::RowGroup ? Frame::Cells::InTable
                                                              : Frame::Cells::Loose;
  if (layout.table) {
    frame.lastRow = lastRenderedRow(node, layout.children, sheet);
  } else if (layout.box == Box::Row) {
    frame.lastCell = lastRenderedCell(node, layout.children, sheet);
  }
  return frame;
}

// Whether a cell gets its tab, or a row its line break, after it.
bool separatorAfter(const GumboNode* node, Box box, const Frame& parent, const Sheet& sheet) {
  if (box == Box::Cell) {
    if (parent.layout.box == Box::Row) {
      return node != parent.lastCell;
    }
    if (parent.layout.table || parent.layout.box == Box::RowGroup) {
      return contentFollowsInRow(node, parent.layout.children, sheet);
    }
    return cellFollows(node, parent, sheet);
  }
  if (box == Box::Row) {
    return parent.layout.table || (parent.layout.box == Box::RowGroup && !parent.looseGroup)
               ? node != parent.lastRow
               : rowFollows(node, parent, sheet);
  }
  return false;
}

// A block has its required line breaks before and after it alike; a hidden one ends the
// line all the same. An inline p has its two breaks without ending its line.
void blockBreaks(TextCollector& out, const Layout& layout) {
  if (!isBlockLevel(layout.box)) {
    if (layout.visible) {
      out.requireBreaksInLine(2);
    }
    return;
  }
  out.endLine();
  if (layout.visible) {
    out.requireBreaks(layout.paragraph ? 2 : 1);
  }
}

void enterBox(TextCollector& out, const Layout& layout) {
  if (layout.box != Box::Inline && layout.box != Box::Contents) {
    out.boxStarts();
  }
  if (layout.paragraph) {
    blockBreaks(out, layout);
  }
  if (layout.box == Box::Inline && layout.children.isolates) {
    out.isolateBoundary();
  }
  switch (layout.box) {
    case Box::Block:
    case Box::EmptyBlock:
      blockBreaks(out, layout);
      break;
    case Box::RowGroup:
    case Box::Row:
    case Box::Cell:
      out.endLine();
      break;
    case Box::Atomic:
      out.atomic();
      break;
    case Box::InlineBlock:
      out.atomic();
      out.endLine();
      break;
    case Box::Break:
      if (layout.children.whiteSpace == WhiteSpace::Preserve ||
          layout.children.whiteSpace == WhiteSpace::PreserveSpaces) {
        out.keepPendingSpace();
      }
      out.endLine();
      if (layout.visible) {
        out.string("\n");
      }
      break;
    case Box::Inline:
    case Box::Contents:
    case Box::None:
      break;
  }
}

void leaveBox(TextCollector& out, const Frame& frame) {
  const Layout& layout = frame.layout;
  // Capitalize reads on after a box from the last text inside it.
  const bool word = out.lastInWord();
  switch (layout.box) {
    case Box::Block:
    case Box::EmptyBlock:
      blockBreaks(out, layout);
      break;
    case Box::RowGroup:
      out.endLine();
      break;
    case Box::Row:
      out.endLine();
      if (layout.visible && frame.separatorAfter) {
        out.string("\n");
      }
      break;
    case Box::Cell:
      out.endLine();
      if (layout.visible && frame.separatorAfter) {
        out.string("\t");
      }
      break;
    case Box::InlineBlock:
      // What the box ends with is the text before what follows it.
      out.endLine();
      out.atomic();
      out.setWordBefore(word);
      break;
    case Box::Inline:
      if (layout.children.isolates) {
        out.isolateBoundary();
      }
      break;
    case Box::Atomic:
    case Box::Break:
    case Box::Contents:
    case Box::None:
      break;
  }
  if (layout.paragraph) {
    blockBreaks(out, layout);
  }
  // A block inside an inline: the text after it in the inline goes on from it (in a block
  // container, that text would start a box of its own).
  if (isBlockLevel(layout.box) && frame.inInline) {
    out.setWordBefore(word);
  }
  if (layout.outOfFlow) {
    out.leaveOutOfFlow(frame.line);
    out.setWordBefore(word);
  }
  if (frame.endsInlineTable) {
    out.endLine();
    out.atomic();
    out.setWordBefore(word);
  }
}

// Whether the element's ::before or ::after is a block-level box in its flow: the line it
// stands on ends there (its collapsible spaces go), though no line break is written for it.
// `layout` is the element's own; a float or an absolutely positioned one changes nothing.
bool generatedBlock(const GumboNode* node, const Layout& layout, css::PseudoElement pseudo,
                    const Sheet& sheet) {
  using css::Property;
  if (sheet.author == nullptr || layout.box == Box::Atomic || layout.box == Box::EmptyBlock ||
      layout.box == Box::Break || layout.box == Box::None) {
    return false;
  }
  const css::AuthorStyle& author = *sheet.author;
  if (author.pseudoValueOf(node, pseudo, Property::Content) != "generated") {
    return false;
  }
  const Context& origin = layout.children;
  Display display{Box::Inline};
  if (const auto value = author.pseudoValueOf(node, pseudo, Property::Display)) {
    if (*value == "inherit") {
      display = origin.display;
    } else if (*value != "initial" && *value != "unset" && *value != "revert") {
      display = parseDisplay(*value).value_or(Display{Box::Inline});
    }
  }
  if (display.box == Box::None) {
    return false;
  }
  const bool floats = outOfFlowBy(author.pseudoValueOf(node, pseudo, Property::Float),
                                  origin.floats, [](std::string_view v) { return v != "none"; });
  const bool positioned =
      outOfFlowBy(author.pseudoValueOf(node, pseudo, Property::Position), origin.positioned,
                  [](std::string_view v) { return v == "absolute" || v == "fixed"; });
  if (positioned || (floats && !origin.blockifyChildren)) {
    return false;
  }
  return display.box == Box::Block || (origin.blockifyChildren && display.box != Box::Contents);
}

// math-auto changes a text node that is one letter alone.
bool isOneCharacter(std::string_view text) {
  const auto first = std::find_if_not(text.begin(), text.end(), isCollapsible);
  const auto last = std::find_if_not(text.rbegin(), text.rend(), isCollapsible).base();
  if (first >= last) {
    return false;
  }
  return std::count_if(first + 1, last, [](char c) { return !isUtf8Continuation(c); }) == 0;
}

// An option's text as its select shows it: the text inside it but a script's, with ASCII
// white space stripped and collapsed, whatever its style.
std::string optionText(const GumboNode* option) {
  std::string text;
  walk(option, [&text](const GumboNode* child) {
    if (isText(child)) {
      text.append(child->v.text.text);
      return false;
    }
    return child->type == GUMBO_NODE_ELEMENT && child->v.element.tag != GUMBO_TAG_SCRIPT;
  });
  std::string collapsed;
  for (std::size_t i = 0; i < text.size();) {
    if (isAsciiWhiteSpace(text[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && !isAsciiWhiteSpace(text[end])) {
      ++end;
    }
    collapsed.append(collapsed.empty() ? "" : " ").append(text, i, end - i);
    i = end;
  }
  return collapsed;
}

// A child of a select or of its option group: a select draws its options itself, each on a
// line of its own, and a line for each group; their own display and visibility do not count.
std::optional<Frame> selectPart(TextCollector& out, const GumboNode* child, const Frame& frame) {
  const Context& ctx = frame.layout.children;
  const bool visible = ctx.visibility == Visibility::Visible;
  if (isHtml(child, GUMBO_TAG_OPTION)) {
    if (visible) {
      out.requireBreaks(1);
      out.string(optionText(child));
      out.requireBreaks(1);
    }
    return std::nullopt;
  }
  if (ctx.scope != Scope::Select || !isHtml(child, GUMBO_TAG_OPTGROUP)) {
    return std::nullopt;
  }
  if (visible) {
    out.requireBreaks(1);
  }
  Frame group{child, {Box::Contents, ctx}, frame.lastRow, frame.lastCell, false, {}};
  group.layout.children.scope = Scope::OptGroup;
  return group;
}

// Where elements start in a line: the cells of the line, and any other element read there.
using LineStartsOf = std::unordered_map<const GumboNode*, CollectorPosition>;

// The text of one inline element read in the line around it: root's children `first` to
// `last` are read, and only the target's text is written. The read goes on from `start`, where
// the target starts in the line, when that is known, and ends once nothing that follows can
// change the target's text. A read that `records` writes nothing: it keeps where each cell of
// the line, and the target, start.
struct Capture {
  const GumboNode* target;
  unsigned first;
  unsigned last;
  const CollectorPosition* start = nullptr;
  LineStartsOf* records = nullptr;
  bool left = false;      // the target is done
  int openOutOfFlow = 0;  // leaving one gives back the line before it, and its pending space
};

bool isCell(const GumboNode* node) {
  return isHtml(node, GUMBO_TAG_TD) || isHtml(node, GUMBO_TAG_TH);
}

// A box in the flow that is not inline-level.
bool blockLevelInFlow(const Layout& layout) {
  switch (layout.box) {
    case Box::Block:
    case Box::EmptyBlock:
    case Box::RowGroup:
    case Box::Row:
    case Box::Cell:
      return !layout.outOfFlow;
    default:
      return false;
  }
}

// Whether the inline content of a box is held by anonymous boxes: the items of a flex or
// grid container, the cells of a table, and the anonymous blocks of a block that has a
// block-level child in its flow.
bool inAnonymousBoxes(const GumboNode* node, const Layout& layout, const Sheet& sheet) {
  if (layout.table || layout.children.blockifyChildren || layout.box != Box::Block) {
    return true;
  }
  std::vector<std::pair<const GumboNode*, Context>> stack{{node, layout.children}};
  while (!stack.empty()) {
    const auto [parent, ctx] = stack.back();
    stack.pop_back();
    const GumboVector& children = childNodes(parent);
    for (unsigned i = 0; i < children.length; ++i) {
      const GumboNode* child = childAt(children, i);
      if (!isElement(child)) {
        continue;
      }
      const Layout inner = childLayout(parent, child, ctx, sheet);
      if (inner.box == Box::Contents) {
        stack.emplace_back(child, inner.children);
      } else if (blockLevelInFlow(inner)) {
        return true;
      }
    }
  }
  return false;
}

// Whether text of white space alone that collapses, a child of `parent`'s node, gets no box of
// its own: the box before it (what has none passed) is a break, or is not inline-level and in
// the flow while the parent is an inline box.
bool whiteSpaceHasNoBox(const GumboNode* text, const Frame& parent, const Sheet& sheet) {
  const bool inInline = parent.layout.box == Box::Inline ||
                        (parent.layout.box == Box::Contents && parent.inInline);
  const GumboVector& siblings = childNodes(parent.node);
  for (unsigned i = text->index_within_parent; i > 0; --i) {
    const GumboNode* sibling = childAt(siblings, i - 1);
    if (isText(sibling)) {
      return false;
    }
    if (isElement(sibling)) {
      const Layout layout = childLayout(parent.node, sibling, parent.layout.children, sheet);
      if (layout.box != Box::None) {
        return layout.box == Box::Break ||
               (inInline && (blockLevelInFlow(layout) || isTablePart(layout)));
      }
    }
  }
  return false;
}

// A child of `parent` ends: a block-level one in a block container's flow leaves what comes
// after it to an anonymous block.
void noteBlockChildEnd(const Layout& child, const Frame& parent) {
  if (blockLevelInFlow(child) && parent.layout.box != Box::Inline &&
      parent.layout.box != Box::Contents) {
    parent.afterBlockChild = true;
  }
}

// The rendered text of `root`'s children; `rootLayout` is how `root` itself renders.
void collectRenderedText(const GumboNode* root, const Layout& rootLayout, const Sheet& sheet,
                         std::string& result, Capture* capture = nullptr,
                         bool wordBefore = false) {
  TextCollector out(result, sheet.author != nullptr);
  out.capture(capture == nullptr);
  out.resumeWords(wordBefore);
  Frame rootFrame = frameOf(root, rootLayout, nullptr, nullptr, sheet);
  rootFrame.firstRunInAnonymousBlock = wordBefore && inAnonymousBoxes(root, rootLayout, sheet);
  const bool fromStart = capture != nullptr && capture->start != nullptr;
  walkFrom(
      root, fromStart ? capture->target : root, rootFrame,
      [&](const GumboNode* child, const Frame& frame) -> std::optional<Frame> {
        if (capture != nullptr) {
          if (frame.node == root && (child->index_within_parent < capture->first ||
                                     child->index_within_parent > capture->last)) {
            return std::nullopt;
          }
          if (capture->records != nullptr) {
            if (isCell(child) || child == capture->target) {
              (*capture->records)[child] = out.position();
            }
          } else if (child == capture->target) {
            if (fromStart) {
              out.resume(*capture->start);
            }
            out.capture(true);
          }
        }
        const Context& ctx = frame.layout.children;
        if (isText(child)) {
          if (textRendered(ctx.scope)) {
            const std::string_view text = child->v.text.text;
            // White space alone straight in a flex or grid container is not rendered, nor
            // white space that collapses after a break, or after a box that is not
            // inline-level in an inline box.
            if (isWhiteSpaceOnly(text) &&
                (ctx.dropsWhiteSpaceText || (ctx.whiteSpace == WhiteSpace::Collapse &&
                                             whiteSpaceHasNoBox(child, frame, sheet)))) {
              return std::nullopt;
            }
            Transform transform = ctx.transform;
            if (transform.mathAuto && !isOneCharacter(text)) {
              transform.mathAuto = false;
            }
            if ((frame.firstRunInAnonymousBlock || frame.afterBlockChild) &&
                !isWhiteSpaceOnly(text)) {
              frame.firstRunInAnonymousBlock = false;
              frame.afterBlockChild = false;
              out.boxStarts();
            }
            if (frame.isolatesText) {
              out.isolateBoundary();
            }
            out.text(text, {ctx.whiteSpace, ctx.wraps, ctx.visibility == Visibility::Visible,
                            transform.any() ? &transform : nullptr, frame.node});
            if (frame.isolatesText) {
              out.isolateBoundary();
            }
          }
          return std::nullopt;
        }
        if (!isElement(child)) {
          return std::nullopt;
        }
        if (ctx.scope == Scope::Select || ctx.scope == Scope::OptGroup) {
          return selectPart(out, child, frame);
        }
        const Layout layout = childLayout(frame.node, child, ctx, sheet);
        if (layout.box == Box::None) {
          return std::nullopt;
        }
        // An element without a box hands the first run on to what it holds.
        const bool firstRun = frame.firstRunInAnonymousBlock && layout.box == Box::Contents;
        frame.firstRunInAnonymousBlock = false;
        if (frame.afterBlockChild) {
          frame.afterBlockChild = false;
          if (!layout.outOfFlow && !blockLevelInFlow(layout)) {
            out.boxStarts();
          }
        }
        TextCollector::LineState line;
        if (layout.outOfFlow) {
          line = out.enterOutOfFlow();
        }
        const bool inInline = frame.layout.box == Box::Inline ||
                              (frame.layout.box == Box::Contents && frame.inInline);
        // Table parts inside an inline box are held by an anonymous inline table: an atomic
        // box in the line, which keeps the spaces around it.
        const bool inlineTable = inInline && isTablePart(layout);
        if (inlineTable) {
          out.atomic();
        }
        const bool wordBeforeBox = out.lastInWord();
        enterBox(out, layout);
        // A float's text starts its own words; an absolutely positioned box's goes on from
        // the last text before it, wherever that stands, unless a table part holds the box
        // in an anonymous cell of its own.
        const bool readsOn =
            layout.positioned && (frame.cells == Frame::Cells::Loose ||
                                  followsInAnonymousCell(frame.node, child, ctx, sheet));
        if (readsOn) {
          out.resumeWords(wordBeforeBox);
        }
        // Nothing inside a break or a replaced element is rendered.
        if (layout.box == Box::Break || layout.box == Box::Atomic ||
            layout.box == Box::EmptyBlock) {
          Frame done{child, layout, nullptr, nullptr, false, line};
          done.inInline = inInline;
          done.endsInlineTable = inlineTable && !tablePartFollows(child, frame, sheet);
          leaveBox(out, done);
          noteBlockChildEnd(layout, frame);
          return std::nullopt;
        }
        if (layout.marker && (layout.children.whiteSpace == WhiteSpace::Preserve ||
                              layout.children.whiteSpace == WhiteSpace::PreserveSpaces)) {
          out.markerWithPreservedSpace();
        }
        if (generatedBlock(child, layout, css::PseudoElement::Before, sheet)) {
          out.endLine();
        }
        Frame inner = frameOf(child, layout, frame.lastRow, frame.lastCell, sheet);
        inner.firstRunInAnonymousBlock =
            firstRun || (readsOn && inAnonymousBoxes(child, layout, sheet));
        inner.separatorAfter = separatorAfter(child, layout.box, frame, sheet);
        inner.line = line;
        inner.inInline = inInline;
        inner.endsInlineTable = inlineTable && !tablePartFollows(child, frame, sheet);
        if (layout.box == Box::Contents) {
          inner.layoutParent = frame.layoutParent;
          inner.boxStyle = frame.boxStyle;
          inner.isolatesText = isolatesOwnText(child, layout, frame);
          inner.cells = frame.cells;
          inner.cellAfter = cellFollows(child, frame, sheet);
        }
        inner.looseGroup = layout.box == Box::RowGroup && !frame.layout.table;
        if (inner.looseGroup || layout.box == Box::Contents) {
          inner.rowAfter = rowFollows(child, frame, sheet);
          inner.inGroup = layout.box == Box::RowGroup || frame.inGroup;
        }
        if (capture != nullptr && layout.outOfFlow) {
          ++capture->openOutOfFlow;
        }
        return inner;
      },
      [&](const Frame& done, const Frame& parent) {
        if (generatedBlock(done.node, done.layout, css::PseudoElement::After, sheet)) {
          out.endLine();
        }
        leaveBox(out, done);
        if (capture != nullptr && done.layout.outOfFlow) {
          --capture->openOutOfFlow;
        }
        noteBlockChildEnd(done.layout, parent);
        if (capture != nullptr && done.node == capture->target) {
          out.capture(false);
          capture->left = true;
        }
      },
      [&] {
        // Past the target, only the space its text ends with waits for what follows.
        return capture != nullptr && capture->records == nullptr && capture->left &&
               capture->openOutOfFlow == 0 && !out.spaceOfTheWrittenPending();
      });
}

// The text of every text node below `root`, as the DOM's textContent gives it.
void collectTextContent(const GumboNode* root, std::string& out) {
  // A template's content is not part of the document.
  if (root->type == GUMBO_NODE_TEMPLATE) {
    return;
  }
  walk(root, [&out](const GumboNode* child) {
    if (isText(child)) {
      out.append(child->v.text.text);
    }
    return child->type == GUMBO_NODE_ELEMENT;
  });
}

const GumboNode* documentOf(const GumboNode* node) {
  while (node->parent != nullptr) {
    node = node->parent;
  }
  return node;
}

bool isQuirks(const GumboNode* document) {
  return document->type == GUMBO_NODE_DOCUMENT &&
         document->v.document.doc_type_quirks_mode == GUMBO_DOCTYPE_QUIRKS;
}

}  // namespace

struct LineStarts::Lines {
  std::unordered_map<const GumboNode*, LineStartsOf> byRoot;
};

LineStarts::LineStarts() : lines_(std::make_unique<Lines>()) {}
LineStarts::~LineStarts() = default;

ChildRendering::ChildRendering(const GumboNode* parent, const css::AuthorStyle* author,
                               LineStarts* lineStarts)
    : parent_(parent),
      author_(author),
      lineStarts_(lineStarts),
      context_(std::make_unique<Context>()),
      lineContext_(std::make_unique<Context>()) {
  const GumboNode* document = documentOf(parent);
  quirks_ = isQuirks(document);
  const Sheet sheet{quirks_, author_};

  // From the root down: whether every ancestor is rendered and what each hands down
  // (inherited style, which children count).
  std::vector<const GumboNode*> chain;
  for (const GumboNode* n = parent; n != document; n = n->parent) {
    chain.push_back(n);
  }
  rendered_ = document->type == GUMBO_NODE_DOCUMENT;
  Context ctx;
  const GumboNode* above = document;
  for (auto it = chain.rbegin(); rendered_ && it != chain.rend(); ++it) {
    const Layout layout = childLayout(above, *it, ctx, sheet);
    // Nothing inside an element that isn't rendered, or inside a replaced one, is rendered.
    rendered_ =
        layout.box != Box::None && layout.box != Box::Atomic && layout.box != Box::EmptyBlock;
    // The block whose line an inline element is in (the root element is always a block).
    if (it == chain.rbegin() || (layout.box != Box::Inline && layout.box != Box::Contents)) {
      lineRoot_ = *it;
      *lineContext_ = layout.children;
    }
    ctx = layout.children;
    above = *it;
  }
  *context_ = ctx;
  if (lineRoot_ == parent_) {
    lineRoot_ = nullptr;  // the siblings alone share the line
  }
}

ChildRendering::ChildRendering(const ChildRendering& above, const GumboNode* parent)
    : parent_(parent),
      author_(above.author_),
      lineStarts_(above.lineStarts_),
      rendered_(above.rendered_),
      quirks_(above.quirks_),
      context_(std::make_unique<Context>(*above.context_)),
      lineRoot_(above.lineRoot_ != nullptr ? above.lineRoot_ : above.parent_),
      lineContext_(std::make_unique<Context>(above.lineRoot_ != nullptr ? *above.lineContext_
                                                                        : *above.context_)) {
  if (rendered_) {
    const Layout layout =
        childLayout(above.parent_, parent, *above.context_, Sheet{quirks_, author_});
    rendered_ =
        layout.box != Box::None && layout.box != Box::Atomic && layout.box != Box::EmptyBlock;
    // A block (and the root element) holds its own line: its children alone share it.
    if (above.parent_->type == GUMBO_NODE_DOCUMENT ||
        (layout.box != Box::Inline && layout.box != Box::Contents)) {
      lineRoot_ = nullptr;
    }
    *context_ = layout.children;
  }
}

ChildRendering::~ChildRendering() = default;
ChildRendering::ChildRendering(ChildRendering&&) noexcept = default;
ChildRendering& ChildRendering::operator=(ChildRendering&&) noexcept = default;

namespace {

// How many nodes the walk back for the word before an absolutely positioned box may visit
// before it takes the box to start a word: a page whose every element is inline would
// otherwise cost a walk of the document per such box.
constexpr std::size_t kWordBeforeBudget = 1000;

// What the boxes of a node and of all below it, walked back from the last, say of the word
// that the text after them continues.
enum class WordEnd : std::uint8_t { InWord, NotInWord, PassedOver };

// The same for `node`, a child of `parent` rendered under `ctx`: the last text below it (its
// last character), else a box that is not an inline one, none of whose text is left (a
// replaced element, a break, a block with nothing rendered inside), ends the walk; elements
// without a box, inline and absolutely positioned boxes, and white space alone are passed
// over. A walk past `budget` nodes gives NotInWord.
WordEnd wordEndOf(const GumboNode* parent, const GumboNode* node, const Context& ctx,
                  const Sheet& sheet, std::size_t& budget) {
  struct Level {
    const GumboNode* node;
    Layout layout;
    unsigned left;  // children not yet walked, from the last
  };
  std::vector<Level> stack;
  auto visit = [&](const GumboNode* up, const GumboNode* n, const Context& in) -> WordEnd {
    if (budget == 0) {
      return WordEnd::NotInWord;
    }
    --budget;
    if (isText(n)) {
      const std::string_view text = n->v.text.text;
      if (!textRendered(in.scope) || isWhiteSpaceOnly(text)) {
        return WordEnd::PassedOver;
      }
      return text_transform::continuesWord(lastCodePoint(text)) ? WordEnd::InWord
                                                                 : WordEnd::NotInWord;
    }
    if (!isElement(n)) {
      return WordEnd::PassedOver;
    }
    const Layout layout = childLayout(up, n, in, sheet);
    switch (layout.box) {
      case Box::None:
        return WordEnd::PassedOver;
      case Box::Atomic:
      case Box::EmptyBlock:
      case Box::Break:
        return WordEnd::NotInWord;
      default:
        stack.push_back({n, layout, childNodes(n).length});
        return WordEnd::PassedOver;
    }
  };
  const WordEnd first = visit(parent, node, ctx);
  if (stack.empty()) {
    return first;
  }
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.left == 0) {
      const Layout& layout = level.layout;
      if (layout.box != Box::Inline && layout.box != Box::Contents && !layout.positioned) {
        return WordEnd::NotInWord;
      }
      stack.pop_back();
      continue;
    }
    const GumboNode* up = level.node;
    const GumboNode* child = childAt(childNodes(up), --level.left);
    const Context in = level.layout.children;
    const WordEnd end = visit(up, child, in);
    if (end != WordEnd::PassedOver) {
      return end;
    }
  }
  return WordEnd::PassedOver;
}

// Whether the text before `node` in the order of the boxes ends inside a word, for the
// capitalize of an absolutely positioned box that reads on from it: the boxes before it are
// walked back, up through its ancestors as long as they are inline boxes, elements without
// a box or absolutely positioned boxes themselves (the start of any other box ends the walk).
bool wordBeforeInBoxOrder(const GumboNode* node, const Sheet& sheet) {
  std::vector<std::pair<const GumboNode*, Layout>> chain;  // from the root element down
  for (const GumboNode* n = node->parent; n != nullptr && isElement(n); n = n->parent) {
    chain.push_back({n, Layout{}});
  }
  std::reverse(chain.begin(), chain.end());
  Context ctx;
  const GumboNode* above = documentOf(node);
  for (auto& [n, layout] : chain) {
    layout = childLayout(above, n, ctx, sheet);
    ctx = layout.children;
    above = n;
  }
  std::size_t budget = kWordBeforeBudget;
  const GumboNode* at = node;
  // Whether the walk has come through inline content of the flow: a block-level box before it
  // in a block container ends the anonymous block that holds that content.
  bool inlineRun = false;
  for (std::size_t level = chain.size(); level > 0; --level) {
    const auto& [parent, parentLayout] = chain[level - 1];
    const GumboVector& siblings = childNodes(parent);
    const bool blockContainer =
        parentLayout.box != Box::Inline && parentLayout.box != Box::Contents;
    for (unsigned i = at->index_within_parent; i > 0; --i) {
      const GumboNode* sibling = childAt(siblings, i - 1);
      if (isElement(sibling)) {
        const Layout layout = childLayout(parent, sibling, parentLayout.children, sheet);
        if (inlineRun && blockContainer && blockLevelInFlow(layout)) {
          return false;
        }
        inlineRun = inlineRun || (layout.box != Box::None && !layout.outOfFlow &&
                                  !blockLevelInFlow(layout));
      }
      const WordEnd end = wordEndOf(parent, sibling, parentLayout.children, sheet, budget);
      if (end != WordEnd::PassedOver) {
        return end == WordEnd::InWord;
      }
    }
    if (!blockContainer) {
      inlineRun = true;
    } else if (parentLayout.positioned) {
      inlineRun = false;
    } else {
      return false;
    }
    at = parent;
  }
  return false;
}

// The children of `parent` around `child` that share its line: the inline-level ones next to
// it, and the floats and absolutely positioned boxes among them, up to a block-level box in
// the flow on each side.
std::pair<unsigned, unsigned> lineAround(const GumboNode* parent, const GumboNode* child,
                                         const Context& ctx, const Sheet& sheet) {
  const GumboVector& children = childNodes(parent);
  auto inLine = [&](unsigned i) {
    const GumboNode* node = childAt(children, i);
    if (!isElement(node)) {
      return true;
    }
    const Layout layout = childLayout(parent, node, ctx, sheet);
    if (layout.outOfFlow) {
      return true;
    }
    switch (layout.box) {
      case Box::Inline:
      case Box::Contents:
      case Box::Atomic:
      case Box::InlineBlock:
      case Box::Break:
      case Box::None:
        return true;
      default:
        return false;
    }
  };
  unsigned first = child->index_within_parent;
  unsigned last = first;
  while (first > 0 && inLine(first - 1)) {
    --first;
  }
  while (last + 1 < children.length && inLine(last + 1)) {
    ++last;
  }
  return {first, last};
}

}  // namespace

std::string ChildRendering::innerTextOf(const GumboNode* child) const {
  std::string result;
  const Sheet sheet{quirks_, author_};
  const Layout layout =
      rendered_ ? childLayout(parent_, child, *context_, sheet) : Layout{Box::None, {}};
  // An element that is not rendered gives its plain text content instead.
  if (layout.box == Box::None) {
    collectTextContent(child, result);
  } else if ((layout.box == Box::Inline || layout.box == Box::Contents) && author_ != nullptr) {
    // An inline element's white space collapses with the line around it (so does that of an
    // element without a box): in the block that holds the line when its parent is inline too,
    // else among its siblings.
    if (lineRoot_ != nullptr) {
      const Layout root{lineContext_->display.box, *lineContext_, lineContext_->display.table};
      const unsigned end = childNodes(lineRoot_).length;
      // The line is read up to the child once, with every cell of it, for all of them.
      LineStarts own;
      LineStartsOf& starts =
          (lineStarts_ != nullptr ? *lineStarts_ : own).lines_->byRoot[lineRoot_];
      auto start = starts.find(child);
      if (start == starts.end()) {
        Capture record{child, 0, end};
        record.records = &starts;
        std::string nothing;
        collectRenderedText(lineRoot_, root, sheet, nothing, &record);
        start = starts.find(child);
      }
      if (start != starts.end()) {  // else the line's read never comes to it
        Capture capture{child, 0, end, &start->second};
        collectRenderedText(lineRoot_, root, sheet, result, &capture);
      }
      return result;
    }
    const auto [first, last] = lineAround(parent_, child, *context_, sheet);
    const Layout parent{context_->display.box, *context_, context_->display.table};
    Capture capture{child, first, last};
    collectRenderedText(parent_, parent, sheet, result, &capture);
  } else if (layout.box != Box::Atomic && layout.box != Box::EmptyBlock) {
    // An absolutely positioned box's capitalize reads on from the text before it, unless a
    // table part holds it in an anonymous cell of its own.
    const Display& around = context_->display;
    const bool ownCell =
        (around.table || around.box == Box::Row || around.box == Box::RowGroup) &&
        !followsInAnonymousCell(parent_, child, *context_, sheet);
    const bool wordBefore =
        author_ != nullptr && layout.positioned && !ownCell && wordBeforeInBoxOrder(child, sheet);
    collectRenderedText(child, layout, sheet, result, nullptr, wordBefore);
  }
  return result;
}

std::string innerTextOf(const GumboNode* element, const css::AuthorStyle* author,
                        LineStarts* lineStarts) {
  return ChildRendering(element->parent, author, lineStarts).innerTextOf(element);
}

}  // namespace varnel
