// SPDX-License-Identifier: GPL-3.0-or-later
#include "page/inner_text.h"

#include <gumbo.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "infra/text.h"
#include "page/gumbo_tree.h"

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

enum class WhiteSpace : std::uint8_t { Collapse, Preserve };

}  // namespace rendering

namespace {

using namespace gumbo_tree;
using rendering::Scope;
using rendering::WhiteSpace;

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

// How an element takes part in rendering under the browser's default style sheet.
enum class Box : std::uint8_t {
  None,         // display: none, or not rendered in its parent: nothing inside counts
  Inline,       // its content flows in the surrounding lines
  Block,        // block-level: one required line break before and after
  Paragraph,    // p: two required line breaks
  RowGroup,     // thead, tbody, tfoot, colgroup
  Row,          // tr: "\n" after it unless it is its table's last row
  Cell,         // td, th: "\t" after it unless it is its row's last cell
  Atomic,       // replaced element: takes room in its line, nothing inside is rendered
  InlineBlock,  // takes room in its line, its content has lines of its own
  Break,        // br
};

struct Context {
  Scope scope = Scope::Normal;
  WhiteSpace whiteSpace = WhiteSpace::Collapse;
};

struct Layout {
  Box box;
  Context children;
};

bool isTableSection(const GumboNode* node) {
  return isHtml(node, GUMBO_TAG_TBODY) || isHtml(node, GUMBO_TAG_THEAD) ||
         isHtml(node, GUMBO_TAG_TFOOT);
}

Layout layoutOfHtml(const GumboNode* node, Context ctx, bool quirks) {
  Context inner = {Scope::Normal, ctx.whiteSpace};
  const GumboNode* parent = node->parent;
  if (hasAttribute(node, "hidden")) {
    return {Box::None, inner};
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
      return {Box::Paragraph, inner};
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_LISTING:
    case GUMBO_TAG_XMP:
    case GUMBO_TAG_PLAINTEXT:
      return {Box::Block, {Scope::Normal, WhiteSpace::Preserve}};
    case GUMBO_TAG_TABLE:
      // The quirks style sheet gives tables white-space: normal.
      return {Box::Block, {Scope::Normal, quirks ? WhiteSpace::Collapse : ctx.whiteSpace}};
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
              {hasAttribute(node, "open") ? Scope::Normal : Scope::ClosedDetails, ctx.whiteSpace}};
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
      if (hasAttribute(node, "nowrap")) {
        inner.whiteSpace = WhiteSpace::Collapse;
      }
      return {Box::Cell, inner};
    case GUMBO_TAG_BR:
      return {Box::Break, inner};
    case GUMBO_TAG_NOBR:
      return {Box::Inline, {Scope::Normal, WhiteSpace::Collapse}};
    case GUMBO_TAG_INPUT:
      return {attributeIs(node, "type", "hidden") ? Box::None : Box::Atomic, inner};
    case GUMBO_TAG_AUDIO:
      return {hasAttribute(node, "controls") ? Box::Atomic : Box::None, inner};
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
      return {Box::Atomic, inner};
    case GUMBO_TAG_BUTTON:
    case GUMBO_TAG_MARQUEE:
      return {Box::InlineBlock, inner};
    case GUMBO_TAG_SELECT:
      return {Box::Inline, {Scope::Select, ctx.whiteSpace}};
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

// `ctx` is what the parent grants its children.
Layout layoutOf(const GumboNode* node, Context ctx, bool quirks) {
  const GumboNamespaceEnum ns = node->v.element.tag_namespace;
  const GumboTag tag = node->v.element.tag;
  switch (ctx.scope) {
    case Scope::Select:
    case Scope::OptGroup:
      // A select shows its options as blocks, whatever their own style says.
      if (ns == GUMBO_NAMESPACE_HTML && tag == GUMBO_TAG_OPTION) {
        return {Box::Block, {Scope::Normal, ctx.whiteSpace}};
      }
      if (ctx.scope == Scope::Select && ns == GUMBO_NAMESPACE_HTML && tag == GUMBO_TAG_OPTGROUP) {
        return {Box::Block, {Scope::OptGroup, ctx.whiteSpace}};
      }
      return {Box::None, ctx};
    case Scope::Svg:
      if (ns == GUMBO_NAMESPACE_SVG) {
        if (isNamed(node, "text")) {
          return {Box::Block, {Scope::SvgText, WhiteSpace::Collapse}};
        }
        if (tag == GUMBO_TAG_FOREIGNOBJECT) {
          return {Box::Block, {Scope::Normal, WhiteSpace::Collapse}};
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
    return {Box::InlineBlock, {Scope::Svg, WhiteSpace::Collapse}};
  }
  if (ns == GUMBO_NAMESPACE_MATHML) {
    // Every MathML element lays out as a block of its own.
    return {Box::Block, {Scope::Normal, WhiteSpace::Collapse}};
  }
  return layoutOfHtml(node, ctx, quirks);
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

// A child's layout inside a parent that renders children under `ctx`.
Layout childLayout(const GumboNode* parent, const GumboNode* child, Context ctx, bool quirks) {
  if (ctx.scope == Scope::ClosedDetails) {
    if (child != firstSummary(parent)) {
      return {Box::None, ctx};
    }
    ctx.scope = Scope::Normal;
  }
  return layoutOf(child, ctx, quirks);
}

bool textRendered(Scope scope) { return scope == Scope::Normal || scope == Scope::SvgText; }

// The last rendered row of a table in tree order, which gets no "\n" after it.
const GumboNode* lastRenderedRow(const GumboNode* table, Context ctx, bool quirks) {
  const GumboNode* last = nullptr;
  const GumboVector& children = childNodes(table);
  for (unsigned i = 0; i < children.length; ++i) {
    const GumboNode* child = childAt(children, i);
    if (!isElement(child)) {
      continue;
    }
    const Layout layout = layoutOf(child, ctx, quirks);
    if (layout.box == Box::Row) {
      last = child;
    } else if (layout.box == Box::RowGroup) {
      const GumboVector& rows = childNodes(child);
      for (unsigned j = 0; j < rows.length; ++j) {
        const GumboNode* row = childAt(rows, j);
        if (isElement(row) && layoutOf(row, layout.children, quirks).box == Box::Row) {
          last = row;
        }
      }
    }
  }
  return last;
}

const GumboNode* lastRenderedCell(const GumboNode* row, Context ctx, bool quirks) {
  const GumboVector& children = childNodes(row);
  for (unsigned i = children.length; i > 0; --i) {
    const GumboNode* child = childAt(children, i - 1);
    if (isElement(child) && layoutOf(child, ctx, quirks).box == Box::Cell) {
      return child;
    }
  }
  return nullptr;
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

bool isCollapsible(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Builds innerText: CSS white-space processing within lines, the required line breaks of
// blocks (merged, and dropped at both ends), and the strings of br, cells and rows.
class TextCollector {
 public:
  explicit TextCollector(std::string& out) : out_(out) {}

  void text(std::string_view s, WhiteSpace mode) {
    if (mode == WhiteSpace::Preserve) {
      if (!s.empty()) {
        flushSpace(decodeAt(s, 0));
        put(s);
        lineHasContent_ = true;
        lastAtomic_ = false;
      }
      return;
    }
    std::size_t i = 0;
    while (i < s.size()) {
      if (isCollapsible(s[i])) {
        if (lineHasContent_) {
          pendingSpace_ = true;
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
      put(s.substr(i, end - i));
      lineHasContent_ = true;
      lastAtomic_ = false;
      i = end;
    }
  }

  // A replaced element: no text, but it keeps the spaces around it apart.
  void atomic() {
    flushSpace(kObjectReplacement);
    lineHasContent_ = true;
    lastAtomic_ = true;
  }

  void endLine() {
    pendingSpace_ = false;
    pendingSegmentBreak_ = false;
    lineHasContent_ = false;
  }

  void requireBreaks(int count) { pendingBreaks_ = std::max(pendingBreaks_, count); }

  void string(std::string_view s) { put(s); }

 private:
  void flushSpace(std::uint32_t next) {
    if (!pendingSpace_) {
      return;
    }
    const bool segmentBreak = pendingSegmentBreak_;
    pendingSpace_ = false;
    pendingSegmentBreak_ = false;
    if (segmentBreak) {
      const std::uint32_t previous = lastAtomic_ ? kObjectReplacement : lastCodePoint(out_);
      // A line break next to a zero width space is dropped, not turned into a space.
      if (previous == kZeroWidthSpace || next == kZeroWidthSpace) {
        return;
      }
    }
    put(" ");
  }

  void put(std::string_view s) {
    if (s.empty()) {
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
  bool started_ = false;
  int pendingBreaks_ = 0;
  bool lineHasContent_ = false;
  bool pendingSpace_ = false;
  bool pendingSegmentBreak_ = false;
  bool lastAtomic_ = false;
};

// What the walk keeps for an element: its box, what it grants its children, and the last
// rendered row of the nearest table and cell of the nearest row.
struct Frame {
  const GumboNode* node;
  Box box;
  Context children;
  const GumboNode* lastRow;
  const GumboNode* lastCell;
};

// The frame of an element the walk enters: a table finds its last rendered row, a row its last
// rendered cell; anything else keeps those of the table and row around it.
Frame frameOf(const GumboNode* node, const Layout& layout, const GumboNode* lastRow,
              const GumboNode* lastCell, bool quirks) {
  Frame frame{node, layout.box, layout.children, lastRow, lastCell};
  if (isHtml(node, GUMBO_TAG_TABLE)) {
    frame.lastRow = lastRenderedRow(node, layout.children, quirks);
  } else if (layout.box == Box::Row) {
    frame.lastCell = lastRenderedCell(node, layout.children, quirks);
  }
  return frame;
}

// A block has its required line breaks before and after it alike.
void blockBreaks(TextCollector& out, Box box) {
  out.endLine();
  out.requireBreaks(box == Box::Paragraph ? 2 : 1);
}

void enterBox(TextCollector& out, Box box) {
  switch (box) {
    case Box::Block:
    case Box::Paragraph:
      blockBreaks(out, box);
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
      out.endLine();
      out.string("\n");
      break;
    case Box::Inline:
    case Box::None:
      break;
  }
}

void leaveBox(TextCollector& out, const Frame& frame, const Frame& parent) {
  switch (frame.box) {
    case Box::Block:
    case Box::Paragraph:
      blockBreaks(out, frame.box);
      break;
    case Box::RowGroup:
      out.endLine();
      break;
    case Box::Row:
      out.endLine();
      if (frame.node != parent.lastRow) {
        out.string("\n");
      }
      break;
    case Box::Cell:
      out.endLine();
      if (frame.node != parent.lastCell) {
        out.string("\t");
      }
      break;
    case Box::InlineBlock:
      out.endLine();
      out.atomic();
      break;
    case Box::Atomic:
    case Box::Break:
    case Box::Inline:
    case Box::None:
      break;
  }
}

// The rendered text of `root`'s children; `rootLayout` is how `root` itself renders.
void collectRenderedText(const GumboNode* root, Layout rootLayout, bool quirks,
                         std::string& result) {
  TextCollector out(result);
  walk(
      root, frameOf(root, rootLayout, nullptr, nullptr, quirks),
      [&](const GumboNode* child, const Frame& frame) -> std::optional<Frame> {
        if (isText(child)) {
          if (textRendered(frame.children.scope)) {
            out.text(child->v.text.text, frame.children.whiteSpace);
          }
          return std::nullopt;
        }
        if (!isElement(child)) {
          return std::nullopt;
        }
        const Layout layout = childLayout(frame.node, child, frame.children, quirks);
        if (layout.box == Box::None) {
          return std::nullopt;
        }
        enterBox(out, layout.box);
        // Nothing inside a break or a replaced element is rendered; neither has anything to
        // do on leaving.
        if (layout.box == Box::Break || layout.box == Box::Atomic) {
          return std::nullopt;
        }
        return frameOf(child, layout, frame.lastRow, frame.lastCell, quirks);
      },
      [&out](const Frame& done, const Frame& parent) { leaveBox(out, done, parent); });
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

ChildRendering::ChildRendering(const GumboNode* parent)
    : parent_(parent), scope_(Scope::Normal), whiteSpace_(WhiteSpace::Collapse) {
  const GumboNode* document = documentOf(parent);
  quirks_ = isQuirks(document);

  // From the root down: whether every ancestor is rendered and what each hands down
  // (white-space, which children count).
  std::vector<const GumboNode*> chain;
  for (const GumboNode* n = parent; n != document; n = n->parent) {
    chain.push_back(n);
  }
  rendered_ = document->type == GUMBO_NODE_DOCUMENT;
  Context ctx;
  const GumboNode* above = document;
  for (auto it = chain.rbegin(); rendered_ && it != chain.rend(); ++it) {
    const Layout layout = childLayout(above, *it, ctx, quirks_);
    // Nothing inside an element that isn't rendered, or inside a replaced one, is rendered.
    rendered_ = layout.box != Box::None && layout.box != Box::Atomic;
    ctx = layout.children;
    above = *it;
  }
  scope_ = ctx.scope;
  whiteSpace_ = ctx.whiteSpace;
}

std::string ChildRendering::innerTextOf(const GumboNode* child) const {
  std::string result;
  const Layout layout = rendered_ ? childLayout(parent_, child, {scope_, whiteSpace_}, quirks_)
                                  : Layout{Box::None, {}};
  // An element that is not rendered gives its plain text content instead.
  if (layout.box == Box::None) {
    collectTextContent(child, result);
  } else if (layout.box != Box::Atomic) {
    collectRenderedText(child, layout, quirks_, result);
  }
  return result;
}

std::string innerTextOf(const GumboNode* element) {
  return ChildRendering(element->parent).innerTextOf(element);
}

}  // namespace varnel
