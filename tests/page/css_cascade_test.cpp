// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <gumbo.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "page/css/document_style.h"
#include "page/html_document.h"

namespace varnel::css {
namespace {

// A parsed page and its author style.
class Page {
 public:
  // Members are initialised in the order they are declared below, not in the order written here:
  // html_ takes its copy, gumbo_parse reads that copy's buffer, and only then is the style read
  // from the document node. If readDocumentStyle throws, as the tests on bounds expect, output_ is
  // already complete and its deleter frees the tree.
  explicit Page(const std::string& html, const SheetLoader& loader = {},
                const StyleLimits& limits = {})
      : html_(html),
        output_(gumbo_parse(html_.c_str())),
        style_(readDocumentStyle(output_->document, loader, limits)) {}
  // Declaring the copy operations also suppresses the implicit moves, so a Page stays where it was
  // built. A move could relocate the characters of a short std::string, and the tree's pointers
  // into html_ would then dangle.
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  // Null when the page has no author style at all. The pointer belongs to the Page and must not
  // outlive it.
  const AuthorStyle* style() const { return style_.get(); }

  // The search starts at the root element and gives null when no element carries the id.
  const GumboNode* byId(const std::string& id) const { return find(output_->root, id); }

  // The value for the element with the id, "-" when no author declaration applies.
  std::string value(const std::string& id, Property property) const {
    const GumboNode* element = byId(id);
    // EXPECT_NE records a failure but does not leave the function, so the null test below is still
    // needed. A mistyped id in a row therefore fails loudly instead of passing as a "-".
    EXPECT_NE(element, nullptr) << id;
    // A page without any author style answers like one whose rules do not reach the element.
    if (style_ == nullptr || element == nullptr) return "-";
    const auto v = style_->valueOf(element, property);
    // The text is copied into a std::string, so the result can be compared after a temporary Page
    // is gone.
    return v ? std::string(*v) : "-";
  }

  // The same for the element's ::before or ::after.
  std::string pseudo(const std::string& id, PseudoElement which, Property property) const {
    // The id names the originating element, since a pseudo-element has no node in the tree. The
    // null handling follows value().
    const GumboNode* element = byId(id);
    EXPECT_NE(element, nullptr) << id;
    if (style_ == nullptr || element == nullptr) return "-";
    const auto v = style_->pseudoValueOf(element, which, property);
    return v ? std::string(*v) : "-";
  }

 private:
  // A depth-first search in document order that returns the first match, so a duplicate id later
  // in the page is not seen. It recurses once per tree level.
  static const GumboNode* find(const GumboNode* node, const std::string& id) {
    // Text, comment and whitespace nodes use another member of the union v, so v.element may be
    // read only after this test. Template nodes share the element layout and are searched too.
    if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE) return nullptr;
    const GumboAttribute* a = gumbo_get_attribute(&node->v.element.attributes, "id");
    // std::string compares by content and case, so the id must be written exactly as in the page.
    if (a != nullptr && id == a->value) return node;
    const GumboVector& children = node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
      // GumboVector stores void pointers, hence the cast. Every entry of an element's children is
      // a GumboNode.
      if (const GumboNode* found = find(static_cast<const GumboNode*>(children.data[i]), id)) {
        return found;
      }
    }
    return nullptr;
  }

  // Deleter for the parse tree. gumbo_parse allocates with kGumboDefaultOptions, so the tree has
  // to be released with the same options.
  struct Destroy {
    void operator()(GumboOutput* output) const {
      gumbo_destroy_output(&kGumboDefaultOptions, output);
    }
  };
  std::string html_;  // the tree points into it
  // Destruction runs in reverse order of declaration: style_ goes first, then the tree it was read
  // from, then the text the tree points into. Keep these three members in this order, since
  // construction depends on it as well.
  std::unique_ptr<GumboOutput, Destroy> output_;
  std::unique_ptr<AuthorStyle> style_;
};

// One row of the table: a whole page, the element to ask about, the property and the value wanted.
// Each row gets a Page of its own, so rows cannot influence one another and may be reordered
// freely.
struct Case {
  // Printed only on failure, to tell which row broke.
  const char* what;
  // Many rows leave tags open and rely on the HTML parser to close them at the end of the input
  // and to supply html, head and body.
  const char* html;
  const char* id;
  // A longhand in each case. Shorthands such as white-space, text-wrap and all are checked through
  // the longhands they set.
  Property property;
  // CSS-wide keywords are expected as words, which is different from "-". With display:var(--none)
  // the declaration wins the cascade and then proves invalid, so the row wants "unset"; "-" would
  // mean that nothing had been declared.
  const char* expected;  // "-": no author declaration applies
};

// The short names keep the table rows narrow. D and F are used by the tests further down as well.
constexpr Property D = Property::Display;
// The row with visibility:inherit wants the keyword itself, so valueOf is not expected to look the
// parent's value up.
constexpr Property V = Property::Visibility;
// The white-space shorthand is split between this longhand and the wrap mode: white-space:pre
// reads as "preserve" here and as "nowrap" under M.
constexpr Property W = Property::WhiteSpaceCollapse;
// Used to show that all:var(--v) is judged separately for each longhand: with --v:lowercase this
// property reads "lowercase", while display, which has no such keyword, reads "unset".
constexpr Property T = Property::TextTransform;
constexpr Property P = Property::Position;
// Often the witness for a rule that must not apply: a test sets float in the sheet or block that
// should be skipped and then expects "-".
constexpr Property F = Property::Float;
// A shorthand that does not mention the mode still resets it: text-wrap-mode:nowrap followed by
// text-wrap:pretty gives "wrap". An invalid shorthand resets nothing, so text-wrap:nowrap survives
// a bad text-wrap after it.
constexpr Property M = Property::TextWrapMode;

// Values are expected in canonical form, so display:inline flow-root reads "inline-block" and
// keywords are lower case. The media rows assume a viewport of 780 by 437 pixels: max-width 780px
// holds and min-width 781px does not, and min-aspect-ratio 16/9 holds because 780/437 is about
// 1.785 against 1.778. Rows that expect "-" usually contain a rule that would set the property if
// it were wrongly applied; keep that bait when adding such a row.
const Case kCases[] = {
    // Selection and the order of the cascade.
    {"id rule", "<style>#a{display:block}</style><span id=a>x</span>", "a", D, "block"},
    {"class and tag", "<style>.c{visibility:hidden} span{float:left}</style><span id=a class=c>",
     "a", V, "hidden"},
    {"tag", "<style>.c{visibility:hidden} span{float:left}</style><span id=a class=c>", "a", F,
     "left"},
    {"universal", "<style>*{position:relative}</style><span id=a>", "a", P, "relative"},
    {"specificity over order",
     "<style>#a{display:block} span{display:inline-block}</style><span id=a>", "a", D, "block"},
    {"later wins at equal specificity",
     "<style>.c{display:block} .d{display:flex}</style><span id=a class='c d'>", "a", D, "flex"},
    {"important over specificity",
     "<style>span{display:flex!important} #a{display:block}</style><span id=a>", "a", D, "flex"},
    {"style attribute over an id",
     "<style>#a{display:block}</style><span id=a style='display:grid'>", "a", D, "grid"},
    {"important sheet over style attribute",
     "<style>span{display:block ! important}</style><span id=a style='display:grid'>", "a", D,
     "block"},
    {"important style attribute over important sheet",
     "<style>#a{display:block!important}</style><span id=a style='display:grid!important'>", "a", D,
     "grid"},
    {"no declaration", "<style>#b{display:block}</style><span id=a>", "a", D, "-"},
    {"pseudo-element rules left out", "<style>#a::before{display:block}</style><span id=a>", "a", D,
     "-"},
    {"display is not inherited", "<style>#p{display:flex}</style><div id=p><span id=a>", "a", D,
     "-"},

    // Error recovery: a bad declaration or rule goes, the rest stays.
    {"bad declarations dropped",
     "<style>#a{color:red;;display:;display:blok;display:block;display:12px}</style><span id=a>",
     "a", D, "block"},
    {"bad rule dropped",
     "<style>#a{display:block} @@@ {} ) {} #a{visibility:hidden}</style><span id=a>", "a", V,
     "hidden"},
    {"a block in a value drops the declaration only",
     "<style>#a{display:block; foo: {bar}; visibility:hidden}</style><span id=a>", "a", V,
     "hidden"},
    {"unclosed block closed by the end", "<style>#a{display:flex</style><span id=a>", "a", D,
     "flex"},
    {"invalid selector list drops the rule",
     "<style>#a, #a!!{display:none} #a{display:table}</style><span id=a>", "a", D, "table"},
    {"comments and escapes", "<style>/* x */#a{dis\\70 lay:/*y*/ BLOCK /**/}</style><span id=a>",
     "a", D, "block"},
    {"a rule without a block swallows the next",
     "<style>#b; #a{display:block} #a{visibility:hidden}</style><span id=a>", "a", D, "-"},
    {"CDO and CDC at the top", "<style><!-- #a{display:block} --></style><span id=a>", "a", D,
     "block"},
    {"style attribute error recovery",
     "<span id=a style='display:nope; {x:y} visibility: collapse; display:inline-grid'>", "a", D,
     "inline-grid"},

    // Grammars and canonical forms.
    {"two keywords", "<style>#a{display:inline flow-root}</style><span id=a>", "a", D,
     "inline-block"},
    {"block flex", "<style>#a{display:flex block}</style><span id=a>", "a", D, "flex"},
    {"inline list-item", "<style>#a{display:list-item inline}</style><span id=a>", "a", D,
     "inline list-item"},
    {"math outside MathML", "<style>#a{display:block math}</style><span id=a>", "a", D, "block"},
    {"duplicate keyword invalid", "<style>#a{display:block;display:block block}</style><span id=a>",
     "a", D, "block"},
    {"table-cell", "<style>#a{display:TABLE-CELL}</style><span id=a>", "a", D, "table-cell"},
    {"white-space shorthand", "<style>#a{white-space:pre-line}</style><span id=a>", "a", W,
     "preserve-breaks"},
    {"white-space two values", "<style>#a{white-space:nowrap preserve}</style><span id=a>", "a", W,
     "preserve"},
    {"longhand after shorthand",
     "<style>#a{white-space:pre; white-space-collapse:break-spaces}</style><span id=a>", "a", W,
     "break-spaces"},
    {"white-space sets text-wrap-mode", "<style>#a{white-space:pre}</style><span id=a>", "a", M,
     "nowrap"},
    {"white-space without a wrap word", "<style>#a{white-space:preserve}</style><span id=a>", "a",
     M, "wrap"},
    {"white-space wrap word", "<style>#a{white-space:NOWRAP collapse}</style><span id=a>", "a", M,
     "nowrap"},
    {"invalid white-space sets nothing",
     "<style>#a{white-space:pre-wrap; white-space:nowrap wrap}</style><span id=a>", "a", M, "wrap"},
    {"text-wrap shorthand", "<style>#a{text-wrap:balance nowrap}</style><span id=a>", "a", M,
     "nowrap"},
    {"text-wrap style alone resets the mode",
     "<style>#a{text-wrap-mode:nowrap; text-wrap:pretty}</style><span id=a>", "a", M, "wrap"},
    {"text-wrap invalid", "<style>#a{text-wrap:nowrap; text-wrap:avoid-orphans}</style><span id=a>",
     "a", M, "nowrap"},
    {"text-wrap-mode longhand",
     "<style>#a{white-space:pre; text-wrap-mode:wrap}</style><span id=a>", "a", M, "wrap"},
    {"white-space through var() sets both",
     "<style>html{--w:pre}</style><span id=a style='white-space:var(--w)'>", "a", M, "nowrap"},
    {"full-width refused as Chromium does",
     "<style>#a{text-transform:uppercase; text-transform:full-width}</style><span id=a>", "a", T,
     "uppercase"},
    {"sticky", "<style>#a{position:sticky}</style><span id=a>", "a", P, "sticky"},
    {"inline-end", "<style>#a{float:inline-end}</style><span id=a>", "a", F, "inline-end"},
    {"inherit as it stands", "<style>#a{visibility:inherit}</style><span id=a>", "a", V, "inherit"},
    {"all: unset", "<style>#a{display:block; all:unset}</style><span id=a>", "a", D, "unset"},
    {"all then a longhand", "<style>#a{all:initial; float:right}</style><span id=a>", "a", F,
     "right"},
    {"all reaches each property", "<style>#a{all:revert}</style><span id=a>", "a", T, "revert"},
    {"all takes only CSS-wide keywords", "<style>#a{all:block}</style><span id=a>", "a", D, "-"},
    {"all: var() reads each longhand with its own grammar",
     "<style>#a{--v:lowercase; all:var(--v)}</style><span id=a>", "a", T, "lowercase"},
    {"all: var() invalid for the others",
     "<style>#a{--v:lowercase; all:var(--v)}</style><span id=a>", "a", D, "unset"},

    // Layers.
    {"later layer wins",
     "<style>@layer a, b; @layer b { #a{display:block} } @layer a { #a{display:flex} "
     "}</style><span id=a>",
     "a", D, "block"},
    {"unlayered over layered whatever the specificity",
     "<style>@layer a { #a{display:block} } span{display:inline-block}</style><span id=a>", "a", D,
     "inline-block"},
    {"important takes layers in reverse",
     "<style>@layer a { span{display:block !important} } #a{display:flex !important}</style><span "
     "id=a>",
     "a", D, "block"},
    {"sublayers before the layer's own rules",
     "<style>@layer a { #a{display:block} @layer b { #a{display:flex} } }</style><span id=a>", "a",
     D, "block"},
    {"dotted names reach sublayers",
     "<style>@layer a.b { #a{display:flex} } @layer a { #a{display:grid} }</style><span id=a>", "a",
     D, "grid"},
    {"anonymous layers in order",
     "<style>@layer { #a{display:flex} } @layer { span{display:grid} }</style><span id=a>", "a", D,
     "grid"},
    {"revert-layer rolls back a layer",
     "<style>@layer a { #a{display:flex} } @layer b { #a{display:revert-layer} }</style><span "
     "id=a>",
     "a", D, "flex"},
    {"revert-layer past every layer", "<style>#a{display:revert-layer}</style><span id=a>", "a", D,
     "revert"},

    // Media queries at Chromium's headless viewport.
    {"max-width 780px", "<style>@media (max-width: 780px) { #a{display:block} }</style><span id=a>",
     "a", D, "block"},
    {"min-width 781px", "<style>@media (min-width: 781px) { #a{display:block} }</style><span id=a>",
     "a", D, "-"},
    {"print", "<style>@media print { #a{display:block} }</style><span id=a>", "a", D, "-"},
    {"not print", "<style>@media not print { #a{display:block} }</style><span id=a>", "a", D,
     "block"},
    {"range", "<style>@media (400px < width <= 800px) { #a{display:block} }</style><span id=a>",
     "a", D, "block"},
    {"height",
     "<style>@media (height: 437px) and (orientation: landscape) { #a{display:block} "
     "}</style><span id=a>",
     "a", D, "block"},
    {"no hover", "<style>@media (hover: hover) { #a{display:block} }</style><span id=a>", "a", D,
     "-"},
    {"or rescues an unknown feature",
     "<style>@media (foo) or (color) { #a{display:block} }</style><span id=a>", "a", D, "block"},
    {"mixed and/or invalid",
     "<style>@media (color) and (color) or (color) { #a{display:block} }</style><span id=a>", "a",
     D, "-"},
    {"bad query in a list", "<style>@media @@@, screen { #a{display:block} }</style><span id=a>",
     "a", D, "block"},
    {"media attribute", "<style media=print>#a{display:block}</style><span id=a>", "a", D, "-"},
    {"media attribute matching",
     "<style media='screen and (min-aspect-ratio: 16/9)'>#a{display:block}</style><span id=a>", "a",
     D, "block"},
    {"nested media",
     "<style>@media screen { @media (width: 780px) { #a{display:grid} } }</style><span id=a>", "a",
     D, "grid"},

    // @supports, by what the reader supports and, for the other properties, the browser.
    {"supports a value", "<style>@supports (display: grid) { #a{display:grid} }</style><span id=a>",
     "a", D, "grid"},
    {"supports not", "<style>@supports not (display: blok) { #a{display:flex} }</style><span id=a>",
     "a", D, "flex"},
    {"supports an unknown property",
     "<style>@supports (colour: red) { #a{display:flex} }</style><span id=a>", "a", D, "-"},
    {"supports and/or",
     "<style>@supports (display: flex) and ((float: left) or (x: y)) { #a{display:flex} "
     "}</style><span id=a>",
     "a", D, "flex"},
    {"supports selector()",
     "<style>@supports selector(div > span) { #a{display:flex} }</style><span id=a>", "a", D,
     "flex"},
    {"supports a property the browser has",
     "<style>@supports (COLOR: RED) and (gap: 1rem) and (caret-color: auto) { #a{display:flex} "
     "}</style><span id=a>",
     "a", D, "flex"},
    {"supports checks colours",
     "<style>@supports (color: blah) or (background-color: auto) or (color: #abcde) { "
     "#a{display:flex} }</style><span id=a>",
     "a", D, "-"},
    {"supports a prefix of another browser",
     "<style>@supports (-moz-appearance: none) { #a{display:flex} }</style><span id=a>", "a", D,
     "-"},
    {"supports !important",
     "<style>@supports (display: flex !important) { #a{display:flex} }</style><span id=a>", "a", D,
     "flex"},

    // Nesting.
    {"nested relative rule", "<style>.p { #a { display:block } }</style><div class=p><span id=a>",
     "a", D, "block"},
    {"nested with &", "<style>.p { & > #a { display:flex } }</style><div class=p><span id=a>", "a",
     D, "flex"},
    {"nested rule needs the parent", "<style>.p { #a { display:block } }</style><span id=a>", "a",
     D, "-"},
    {"nested declarations after a nested rule",
     "<style>#a { display:block; .x & { display:flex } display:grid }</style><span id=a>", "a", D,
     "grid"},
    {"media inside a style rule",
     "<style>#a { display:block; @media screen { display:table } }</style><span id=a>", "a", D,
     "table"},
    {"declaration then nested rule at once",
     "<style>#a { visibility:hidden; span&{visibility:visible} }</style><span id=a>", "a", V,
     "visible"},

    // var() and custom properties.
    {"var", "<style>html{--d:block} #a{display:var(--d)}</style><span id=a>", "a", D, "block"},
    {"var fallback", "<style>#a{display:var(--none, inline-flex)}</style><span id=a>", "a", D,
     "inline-flex"},
    {"var missing", "<style>#a{display:var(--none)}</style><span id=a>", "a", D, "unset"},
    {"var invalid value", "<style>#a{--d: 12px; display:var(--d)}</style><span id=a>", "a", D,
     "unset"},
    {"var cycle",
     "<style>#a{--x:var(--y); --y:var(--x); display:var(--x, grid)}</style><span id=a>", "a", D,
     "grid"},
    {"custom properties inherit",
     "<style>#p{--t:uppercase} #a{text-transform:var(--t)}</style><div id=p><span id=a>", "a", T,
     "uppercase"},
    {"initial custom property",
     "<style>#p{--t:uppercase} #a{--t:initial; text-transform:var(--t, lowercase)}</style><div "
     "id=p><span id=a>",
     "a", T, "lowercase"},
    {"var in the style attribute",
     "<style>html{--d:pre}</style><span id=a style='white-space:var(--d)'>", "a", W, "preserve"},
    {"custom property in a style attribute",
     "<div style='--v:hidden'><span id=a style='visibility:var(--v)'></span></div>", "a", V,
     "hidden"},
    {"var in a fallback",
     "<style>html{--b:flex} #a{display:var(--none, var(--b))}</style><span id=a>", "a", D, "flex"},
    {"custom names are case-sensitive",
     "<style>html{--D:block} #a{display:var(--d, inline)}</style><span id=a>", "a", D, "inline"},

    // Which elements hold sheets.
    {"template content ignored", "<template><style>#a{display:block}</style></template><span id=a>",
     "a", D, "-"},
    {"noscript content ignored", "<noscript><style>#a{display:block}</style></noscript><span id=a>",
     "a", D, "-"},
    {"svg style counts", "<svg><style>#a{display:block}</style></svg><span id=a>", "a", D, "block"},
    {"other type ignored", "<style type=text/less>#a{display:block}</style><span id=a>", "a", D,
     "-"},
    {"alternative title set ignored",
     "<style title=one>#a{display:block}</style><style title=two>#a{display:flex}</style><span "
     "id=a>",
     "a", D, "block"},
    {"sheets in document order",
     "<style>#a{display:block}</style><span id=a></span><style>#a{display:flex}</style>", "a", D,
     "flex"},

    // @namespace.
    {"a default namespace takes compounds without a type",
     "<style>@namespace url(http://www.w3.org/2000/svg); .c{display:block}</style>"
     "<span id=a class=c>",
     "a", D, "-"},
    {"the default namespace's own elements",
     "<style>@namespace url(http://www.w3.org/2000/svg); .c{display:block}</style>"
     "<svg><g id=a class=c>",
     "a", D, "block"},
    {"a declared prefix",
     "<style>@namespace h url(http://www.w3.org/1999/xhtml); h|span{display:flex}</style>"
     "<span id=a>",
     "a", D, "flex"},
    {"an undeclared prefix drops the rule",
     "<style>@namespace h url(http://www.w3.org/1999/xhtml); q|span, #a{display:flex}</style>"
     "<span id=a>",
     "a", D, "-"},
    {"prefixes are case-sensitive",
     "<style>@namespace H url(http://www.w3.org/1999/xhtml); h|span{display:flex}</style>"
     "<span id=a>",
     "a", D, "-"},
    {"no default namespace inside :is()",
     "<style>@namespace url(http://www.w3.org/2000/svg); *|*:is(#a){display:block}</style>"
     "<span id=a>",
     "a", D, "block"},
    {"but for its type selectors",
     "<style>@namespace url(http://www.w3.org/2000/svg); *|*:is(span){display:block}</style>"
     "<span id=a>",
     "a", D, "-"},
    {"an attribute's prefix",
     "<style>@namespace x url(http://www.w3.org/1999/xlink); [x|href]{display:block}</style>"
     "<svg><a id=a xlink:href='#'>",
     "a", D, "block"},
    {"@namespace after a rule is ignored",
     "<style>.q{} @namespace url(http://www.w3.org/2000/svg); #a{display:block}</style>"
     "<span id=a>",
     "a", D, "block"},
    {"a dropped rule does not end the namespaces",
     "<style>a::bogus{} @foo; @namespace url(http://www.w3.org/2000/svg); #a{display:block}"
     "</style><span id=a>",
     "a", D, "-"},
    {"a bad @namespace is ignored",
     "<style>@namespace url(http://www.w3.org/2000/svg) junk; #a{display:block}</style>"
     "<span id=a>",
     "a", D, "block"},
};

// Runs the whole table. The expected strings include results that are easy to get backwards: for
// important declarations the layer order is reversed, so a layered span{display:block !important}
// beats an unlayered #a{display:flex !important}.
TEST(CssCascade, ValuesAsChromiumComputesThem) {
  for (const Case& c : kCases) {
    // No loader is passed, because none of the rows links or imports a sheet. The default limits
    // apply.
    const Page page(c.html);
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch.
    EXPECT_EQ(page.value(c.id, c.property), c.expected) << c.what;
  }
}

// Checks that declarations for ::before and ::after are gathered apart from each other and from
// the element's own. One page serves all rows, so a rule added to its sheet can change the answer
// of several of them.
TEST(CssCascade, BeforeAndAfterHaveTheirOwnCascade) {
  constexpr PseudoElement B = PseudoElement::Before;
  constexpr PseudoElement A = PseudoElement::After;
  // In these rows content that produces something, be it a string, a url or quotes and counters,
  // reads as the single word "generated"; none and unset read as themselves.
  constexpr Property C = Property::Content;
  // The b and the q lie inside the paragraph of class c, so .c ::after reaches both. For b the id
  // rule is more specific: its content:none stands, since the second content there is invalid, and
  // the row wants "none". For q nothing else applies, so it reads "generated".
  const Page page(
      "<style>#a::after{content:'x'; content:12px; display:block} #a:before{display:flex}"
      ".c ::after{content: open-quote counter(n) / 'alt'} #b::after{content:none; content:'x' /}"
      "#b::before::marker{content:'m'; display:block} #b::before{content:none}"
      "#d{--c:url(x)} #d::before{content:var(--c)} #d::after{content:var(--none)}"
      "#e::after{content:'x'; all:unset}</style>"
      "<span id=a></span><p class=c><b id=b></b><q id=f></q></p><i id=d></i><u id=e></u>");
  const struct {
    const char* id;
    PseudoElement pseudo;
    Property property;
    const char* expected;
  } cases[] = {
      {"a", A, C, "generated"},  // 12px is not content
      {"a", A, D, "block"},     {"a", B, C, "-"},
      {"a", B, D, "flex"},      {"b", A, C, "none"},  // "x" / with nothing after it is invalid
      {"f", A, C, "generated"}, {"b", B, C, "none"},
      {"b", B, D, "-"},  // ::before::marker styles the marker
      {"d", B, C, "generated"}, {"d", A, C, "unset"},
      {"e", A, C, "unset"},
  };
  for (const auto& c : cases) {
    // The property is printed as its number because a scoped enumeration has no stream output of
    // its own.
    EXPECT_EQ(page.pseudo(c.id, c.pseudo, c.property), c.expected)
        << c.id << (c.pseudo == B ? "::before " : "::after ") << static_cast<int>(c.property);
  }
  EXPECT_EQ(page.value("a", D), "-");  // the element's own display is another cascade's
  // The opposite direction: a display set on the element must not show up in its ::after.
  EXPECT_EQ(Page("<style>#a{display:block}</style><span id=a>").pseudo("a", A, D), "-");
}

// Checks which elements a scoped rule reaches and how closeness to the scope root takes part in
// the cascade.
TEST(CssCascade, ScopeAsChromium) {
  // As a tree: a1 holds b1, c1 and p1; c1 holds b2 and x1; x1 holds b3; p1 holds b4; b5 stands
  // outside a1. Expected strings below depend on this shape, so changing it means reworking them.
  const std::string body =
      "<div class=a id=a1><b id=b1>x</b><div class=c id=c1><b id=b2 class=z>y</b>"
      "<i class=x id=x1><b id=b3>z</b></i></div><p id=p1><b id=b4></b></p></div><b id=b5></b>";
  // Each pair is a sheet and the elements that end up with a display. With (.a) to (.x), x1 is the
  // limit and is cut out with its content, leaving b1, b2 and b4. When (.a) and (.c) both style b,
  // b2 is one step from c1 and two from a1, so the rule scoped to .c wins there. Against b.z,
  // though, specificity is compared before closeness, and b2 takes the rule scoped to .a.
  const std::pair<const char*, const char*> cases[] = {
      {"@scope (.a) { b {display:block} }", "b1=block b2=block b3=block b4=block"},
      {"@scope (.a) { .a {display:block} }", ""},  // the root is not below itself
      {"@scope (.a) { :scope {display:block} }", "a1=block"},
      {"@scope (.a) { & {display:block} }", "a1=block"},
      {"@scope (.a) { > b {display:block} }", "b1=block"},
      {"@scope (.a) { div b {display:block} }", "b2=block b3=block"},
      {"@scope (.a) to (.x) { b {display:block} }", "b1=block b2=block b4=block"},
      {"@scope (.a) to (.x) { .x {display:block} }", ""},
      {"@scope (.a) to (.a) { :scope {display:block} }", "a1=block"},
      {"@scope (.a) to (:scope > .c) { b {display:block} }", "b1=block b4=block"},
      {"@scope (.a, .c) { :scope > b {display:block} }", "b1=block b2=block"},
      {"@scope (div .c) { b {display:block} }", "b2=block b3=block"},
      {"@scope (.a) { @scope (.c) { b {display:block} } }", "b2=block b3=block"},
      {".a { @scope (.c) { b {display:block} } }", "b2=block b3=block"},
      {"@scope (.a) { @media screen { b {display:block} } }",
       "b1=block b2=block b3=block b4=block"},
      // The nearer root wins at equal specificity, whatever the order; specificity first.
      {"@scope (.a) { b {display:block} } @scope (.c) { b {display:flex} }",
       "b1=block b2=flex b3=flex b4=block"},
      {"@scope (.c) { b {display:flex} } @scope (.a) { b {display:block} }",
       "b1=block b2=flex b3=flex b4=block"},
      {"@scope (.c) { b {display:flex} } @scope (.a) { b.z {display:block} }", "b2=block b3=flex"},
      {"@scope (.a) { b {display:block} } b {display:flex}",
       "b1=block b2=block b3=block b4=block b5=flex"},
      {"@scope (.a) { :scope b {display:block} } @scope (.a) { :scope > b {display:flex} }",
       "b1=flex b2=block b3=block b4=block"},
      // & is :where(:scope); :scope counts as a pseudo-class.
      {"@scope (#a1) { & b {display:block} } @scope (#a1) { :scope b {display:flex} }",
       "b1=flex b2=flex b3=flex b4=flex"},
      {"@scope (.a) { & {display:block} } .a {display:flex}", "a1=flex"},
      {"@scope (.a) { :scope {display:block} } .a {display:flex}", "a1=block"},
      // Invalid preludes, and the implicit root the reader does not know.
      {"@scope (.a) junk { b {display:block} }", ""},
      {"@scope (.a!) { b {display:block} }", ""},
      {"@scope to (.x) { b {display:block} }", ""},  // the style element's parent is head
  };
  for (const auto& [sheet, expected] : cases) {
    // The sheet comes before any body content, so its style element lands in head. The doctype
    // keeps the parse out of quirks mode.
    const Page page(std::string("<!DOCTYPE html><style>") + sheet + "</style>" + body);
    std::string got;
    // The ids are in document order, and the expected strings must list them in the same order,
    // because the comparison is on the joined text.
    for (const char* id : {"a1", "b1", "c1", "b2", "x1", "b3", "p1", "b4", "b5"}) {
      const std::string v = page.value(id, D);
      // Elements without a display are left out, so an empty string means the sheet styled none of
      // the nine.
      if (v != "-") got += (got.empty() ? "" : " ") + std::string(id) + "=" + v;
    }
    EXPECT_EQ(got, expected) << sheet;
  }
  // Without a start, the root is the parent of the sheet's style element.
  const Page implicit(
      "<!DOCTYPE html><div id=p><style>@scope to (i) { :scope { display:flex } b { display:block } "
      "}</style><b id=in></b><i><b id=cut></b></i></div><b id=out></b>");
  // Here the style element sits inside the div, which makes the div the scope root, and :scope
  // selects it.
  EXPECT_EQ(implicit.value("p", D), "flex");
  EXPECT_EQ(implicit.value("in", D), "block");
  // This b lies inside the i that ends the scope, whereas the one before it is a direct child of
  // the root.
  EXPECT_EQ(implicit.value("cut", D), "-");
  // Outside the div, so below no scope root.
  EXPECT_EQ(implicit.value("out", D), "-");
}

// Guards the cost of scope matching through the limit on match attempts instead of a clock, so the
// outcome does not depend on the machine's speed.
TEST(CssCascade, ScopeCostsEachElementOnce) {
  // 3,000 divs inside each other in one root: asking each of them must not walk up to the
  // root every time, which would take some 4.5 million tries.
  std::string page = "<style>@scope (.root) to (.x) { div { float:left } }</style><div class=root>";
  // The divs are left open, so each one becomes the parent of the next. Walking to the root from
  // each would take 1 + 2 + ... + 3,000 steps, or 4,501,500.
  for (int i = 0; i < 3000; ++i) page += "<div>";
  page += "<b id=deep>";
  StyleLimits fewTries;
  // Leaves about 33 tries for each of the 3,000 divs: room for a constant amount of work per
  // element, far too little for a walk to the root. Going over it throws SheetTooCostly, which
  // fails the test.
  fewTries.matchAttempts = 100000;
  const Page deep(page, {}, fewTries);
  std::size_t floating = 0;
  // Starts at the innermost div, the one farthest from the root, and climbs until the document
  // node, whose type is not an element. The div of class root, body and html are asked too and
  // must not count.
  for (const GumboNode* n = deep.byId("deep")->parent; n->type == GUMBO_NODE_ELEMENT;
       n = n->parent) {
    if (deep.style()->valueOf(n, F) == std::optional<std::string_view>("left")) ++floating;
  }
  EXPECT_EQ(floating, 3000u);  // every div below the root; the root is not below itself
}

TEST(CssCascade, NoAuthorStyleIsNothing) {
  // A style element of a type other than CSS does not count as author style, even with a rule in
  // it.
  EXPECT_EQ(Page("<p id=a>x<style type=text/plain>p{}</style>").style(), nullptr);
  EXPECT_EQ(Page("<table><tr><td>x</table>").style(), nullptr);
  // A style attribute alone is enough, without any sheet.
  EXPECT_NE(Page("<p style='display:block'>x").style(), nullptr);
}

// The matcher keeps the answers of a compound left of a descendant or sibling combinator in
// an array over the document's elements, up to 8 MiB of arrays; past that in a map. 800 such
// compounds over some 38,000 elements would need nearly four times that: the cells of the groups
// whose compounds land past the bound must read as those before it.
TEST(CssCascade, CellsReadTheSameWhenTheMatchersArraysAreFull) {
  // Each group makes 64 elements: tbody, tr, two cells and the 60 padding elements. 600 groups
  // thus give 38,400. Lowering this number or the padding may keep the matcher within its arrays,
  // and the test would no longer reach the map.
  constexpr int kGroups = 600;
  std::string sheet;
  std::string rows;
  std::vector<std::pair<std::string, std::string>> expected;
  // Empty elements raise the element count without adding any text, so the second cell still reads
  // as its plain words.
  const std::string padding = [] {
    std::string empty;
    for (int k = 0; k < 60; ++k) empty += "<i></i>";
    return empty;
  }();
  // Builds the rule, the row and the expected pair of a group in one pass, so that entry g of each
  // belongs to the same group.
  for (int g = 0; g < kGroups; ++g) {
    const std::string n = std::to_string(g);
    const std::string a = "cell a" + n;
    const std::string b = "cell b" + n;
    // The three kinds alternate all through the sheet, so each of them occurs early, while there
    // is room in the arrays, and late, when there is not.
    switch (g % 3) {
      case 0:  // both cells of the group
        sheet += ".g" + n + " td { text-transform: uppercase }\n";
        // The effect of text-transform is read from the cell text itself: "cell a0" becomes "CELL
        // A0".
        expected.emplace_back("CELL A" + n, "CELL B" + n);
        break;
      case 1:  // the cell after the group's first
        sheet += ".g" + n + " .s" + n + " ~ td { text-transform: uppercase }\n";
        expected.emplace_back(a, "CELL B" + n);
        break;
      default:  // the next group's first cell is no sibling of this group's cells
        // For group 2 the selector is .g2 .s3 ~ td. The class s3 exists, but on a cell of group 3,
        // outside .g2, so neither cell changes. In the last group, 599, the class s600 is on no
        // element at all.
        sheet += ".g" + n + " .s" + std::to_string(g + 1) + " ~ td { text-transform: uppercase }\n";
        expected.emplace_back(a, b);
    }
    // A tbody per group gives the group its own ancestor to match, while all rows stay in a single
    // table. Its one row has the s class on the first cell only.
    rows += "<tbody class=g" + n + "><tr><td class=s" + n + ">" + a + "</td><td>" + b + padding +
            "</td></tr></tbody>";
  }
  // Goes through HtmlDocument instead of Page, so the answers are checked where they are used, in
  // the text read from table cells.
  const auto doc =
      HtmlDocument::parse("<!DOCTYPE html><style>" + sheet + "</style><table>" + rows + "</table>");
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(doc->tables().size(), 1u);
  const std::vector<HtmlElement> read = doc->tables()[0].rows();
  // Must hold before the loop, which uses one index for both vectors.
  ASSERT_EQ(read.size(), expected.size());
  for (std::size_t r = 0; r < read.size(); ++r) {
    const HtmlRow row(read[r]);
    EXPECT_EQ(std::make_pair(row.cellText(0), row.cellText(1)), expected[r]) << "group " << r;
  }
}

// A loader over a map of addresses, which records what it was asked for.
struct FakeSite {
  // Keyed by the address the loader builds, not by the href as the page writes it.
  std::map<std::string, std::string> sheets;
  // In the order of the requests, with repeats and misses included.
  std::vector<std::string> asked;
  // The function returned captures this, so the FakeSite has to stay in place and alive while a
  // Page may call it. The tests declare the site before the page for that reason.
  SheetLoader loader() {
    return [this](std::string_view href, std::string_view base) -> std::optional<LoadedSheet> {
      std::string url =
          base.empty() ? std::string(href) : std::string(base) + "|" + std::string(href);
      // Recorded before the lookup, so that a request for a sheet that does not exist shows as
      // well.
      asked.push_back(url);
      const auto found = sheets.find(url);
      if (found == sheets.end()) return std::nullopt;
      // The address goes back with the text, and it is what later arrives as the base for this
      // sheet's own imports.
      return LoadedSheet{url, found->second};
    };
  }
};

TEST(CssCascade, LinkedAndImportedSheets) {
  FakeSite site;
  site.sheets["a.css"] = "@import 'b.css'; #a{display:block}";
  site.sheets["a.css|b.css"] = "#a{display:flex; visibility:hidden}";
  // The sheets that must not apply set float, which no other sheet here does, so a single check
  // covers them all.
  site.sheets["alt.css"] = "#a{float:left}";
  site.sheets["print.css"] = "#a{float:right}";
  const Page page(
      "<link rel=stylesheet href=a.css><link rel='alternate stylesheet' href=alt.css title=x>"
      "<link rel=stylesheet href=print.css media=print><link rel=stylesheet href=gone.css>"
      "<link rel=stylesheet href=alt.css disabled><span id=a>",
      site.loader());
  EXPECT_EQ(page.value("a", D), "block");   // the importing sheet's own rule comes later
  EXPECT_EQ(page.value("a", V), "hidden");  // imported with its importer's url as the base
  EXPECT_EQ(page.value("a", F), "-");       // alternate, print and disabled are not applied
  // Neither alt.css nor print.css appears, so sheets that cannot apply are not requested. The
  // import is asked for before gone.css, which means that a sheet's imports are followed before
  // the next link. The missing sheet leaves the others in force.
  EXPECT_EQ(site.asked, (std::vector<std::string>{"a.css", "a.css|b.css", "gone.css"}));
}

// Whether a page may ask for a sheet is told from its bytes, before the parse: each way the
// style asks its loader must show there, however the page writes it.
TEST(CssCascade, WhetherAPageMayAskForASheetIsToldFromItsBytes) {
  // The spellings differ in who decodes them. HTML leaves the text of an ordinary style element
  // alone, but inside svg it resolves character references and CDATA, so the @ can be written as a
  // reference there. The escape \69 is an i to the CSS parser only, and the m after it ends the
  // escape because it is not a hex digit.
  const std::vector<std::string> asking = {
      "<link rel=stylesheet href=a.css>",
      "<LINK REL=StyleSheet HREF=a.css>",
      "<style>@import 'a.css';</style>",
      "<style>@IMPORT url(a.css);</style>",
      "<style>@\\69mport 'a.css';</style>",
      "<svg><style>&#64;import 'a.css';</style></svg>",
      "<svg><style>&#x40;import 'a.css';</style></svg>",
      "<svg><style>&commat;import 'a.css';</style></svg>",
      "<svg><style><![CDATA[@import 'a.css';]]></style></svg>",
  };
  for (const std::string& html : asking) {
    SCOPED_TRACE(html);
    FakeSite site;
    const Page page(html + "<span id=a>", site.loader());
    // First proves that the sample really makes the style ask its loader; without this the check
    // below could pass on a sample that asks for nothing.
    EXPECT_EQ(site.asked, std::vector<std::string>{"a.css"}) << "the page asks";
    EXPECT_TRUE(mayLoadSheets(html));
  }
  // Near misses that must not be taken for a request: a css address on an ordinary anchor, style
  // text without an import, and bytes outside ASCII next to references that do not stand for @.
  for (const char* html :
       {"<style>td{display:block}</style><a href=l.css>l</a><p style=float:left>",
        "\xC1\xF3\xF5 &amp;&nbsp;&laquo;"}) {
    SCOPED_TRACE(html);
    EXPECT_FALSE(mayLoadSheets(html));
  }
}

// Covers the conditions on an import (layer, media, supports) and where in the sheet it may stand.
TEST(CssCascade, ImportConditionsAndPlace) {
  FakeSite site;
  // The first import sets display and float, the other sheets one property each, so every check
  // below points to a single import.
  site.sheets["l.css"] = "#a{display:block; float:left}";
  site.sheets["p.css"] = "#a{position:fixed}";
  site.sheets["s.css"] = "#a{visibility:collapse}";
  site.sheets["late.css"] = "#a{text-transform:lowercase}";
  // The @charset and the @layer statement ahead of the first import do not end the stretch where
  // imports are allowed; the @namespace does.
  const Page page(
      "<style>@charset 'utf-8'; @layer first; @import url('l.css') layer(base); "
      "@import 'p.css' print; @import url(s.css) supports(display: flex) screen;"
      "@namespace x url(y); @import 'late.css'; #a{display:flex}"
      "@layer base { #a{float:right} }</style><span id=a>",
      site.loader());
  EXPECT_EQ(page.value("a", D), "flex");   // unlayered over the imported layer
  EXPECT_EQ(page.value("a", F), "right");  // the layer's later rule
  EXPECT_EQ(page.value("a", P), "-");      // media print: not even fetched
  // Both conditions hold, the supported display value and the screen medium, so this import
  // applies.
  EXPECT_EQ(page.value("a", V), "collapse");
  EXPECT_EQ(page.value("a", T), "-");  // @import after @namespace is invalid
  // The order of the requests follows the sheet. Neither the print import nor the one after
  // @namespace is requested.
  EXPECT_EQ(site.asked, (std::vector<std::string>{"l.css", "s.css"}));
}

TEST(CssCascade, ImportsComeBeforeOtherRules) {
  // Rules that are dropped (unknown, invalid) leave @import possible; any kept rule ends it.
  const std::pair<const char*, bool> cases[] = {
      {"@charset 'x'; @layer a; @import 'i.css';", true},
      {"@foo; a::bogus {} !!! {} @supports garbage {} @import 'i.css';", true},
      {"@import junk; @import 'i.css';", true},
      {"@media bogus {} @import 'i.css';", false},
      {"@font-face {} @import 'i.css';", false},
      {".q {} @import 'i.css';", false},
      {"@import 'none.css'; @layer a; @import 'i.css';", false},
      {"@namespace url(x); @import 'i.css';", false},
  };
  // Every row ends with the same import, and the flag says whether it still counts. The media rule
  // with a bad query is kept although it matches nothing, so it ends the imports, while the
  // @supports rule with a bad condition is dropped. An @layer statement is allowed before the
  // first import but not between two.
  for (const auto& [sheet, imported] : cases) {
    FakeSite site;
    site.sheets["i.css"] = "#a{display:block}";
    const Page page(std::string("<style>") + sheet + "</style><span id=a>", site.loader());
    // Only i.css sets a display for the element, so "block" is proof that it was loaded.
    EXPECT_EQ(page.value("a", D), imported ? "block" : "-") << sheet;
  }
}

TEST(CssCascade, ImportCyclesEnd) {
  FakeSite site;
  site.sheets["a.css"] = "@import 'a.css'; #a{display:block}";
  // The address grows with each level: a.css, then a.css|a.css, then a.css|a.css|a.css, and the
  // last is not in the map.
  site.sheets["a.css|a.css"] = "@import 'a.css'; #a{display:flex}";
  const Page page("<link rel=stylesheet href=a.css><span id=a>", site.loader());
  // Imported rules come before those of the sheet that imports them, so the outermost sheet has
  // the last word.
  EXPECT_EQ(page.value("a", D), "block");
  // An upper bound, not an exact count: stopping the cycle after fewer requests passes too.
  EXPECT_LE(site.asked.size(), 3u);
}

TEST(CssCascade, ValuesAreWorkedOutOncePerElement) {
  const Page page(
      "<style>#a{display:block} #b{display:var(--x, flex)}</style><span id=a></span><span id=b>");
  const GumboNode* a = page.byId("a");
  const auto first = page.style()->valueOf(a, D);
  const auto second = page.style()->valueOf(a, D);
  // Has to stop the test on failure, since the next line reads through both optionals.
  ASSERT_TRUE(first && second);
  // Compares addresses, not text: the second call must hand out the very characters of the first.
  EXPECT_EQ(first->data(), second->data());
  // Asks for another element in between and then for the first again, so an answer kept for one
  // element cannot pass for the other's.
  EXPECT_EQ(page.value("b", D), "flex");
  EXPECT_EQ(page.value("a", D), "block");
}

// The bounds: over one the whole style is refused; a pathological sheet under them is read.
TEST(CssCascade, SheetsOverTheBoundsAreRefused) {
  StyleLimits small;
  small.sheetBytes = 100;
  // One byte over the limit. The throw comes out of the Page constructor, so no Page exists
  // afterwards.
  EXPECT_THROW(Page("<style>" + std::string(101, ' ') + "</style>", {}, small), SheetTooCostly);

  StyleLimits fewRules;
  fewRules.rules = 10;
  std::string many;
  // Eleven rules against a limit of ten. They are identical, and repeats still count.
  for (int i = 0; i < 11; ++i) many += "p{display:block}";
  EXPECT_THROW(Page("<style>" + many + "</style>", {}, fewRules), SheetTooCostly);

  StyleLimits fewDeclarations;
  fewDeclarations.declarations = 3;
  // Four declarations against a limit of three, all in one style attribute. The question for the
  // value is inside the macro, so a refusal passes whether it comes while the page is read or when
  // the element is asked.
  EXPECT_THROW(Page("<p id=x style='display:block;display:block;display:block;display:block'>", {},
                    fewDeclarations)
                   .value("x", D),
               SheetTooCostly);

  // Forty nested blocks, left unclosed, under the default limits: depth has a bound of its own,
  // apart from the small limits set in this test.
  std::string deep;
  for (int i = 0; i < 40; ++i) deep += "@media screen {";
  EXPECT_THROW(Page("<style>" + deep + "</style>"), SheetTooCostly);

  StyleLimits fewTries;
  fewTries.matchAttempts = 5;
  // Built outside the macro, because reading the sheet must succeed here. The tries are spent only
  // when an element is asked for a value.
  const Page tries(
      "<style>*{display:block} *{float:left} *{display:flex} span{float:none}"
      "span{position:fixed} span{display:grid}</style><span id=a>",
      {}, fewTries);
  // Six rules could apply to the span and only five tries are allowed, so the question throws.
  EXPECT_THROW((void)tries.value("a", D), SheetTooCostly);
}

TEST(CssCascade, VarExpansionIsBounded) {
  // A billion laughs: each custom property twice the one before.
  std::string sheet = "#a{--l0: block;";
  // --l1 holds two words, --l2 four, and --l40 would hold 2 to the 40th, more than a million
  // million. Each definition is short, so neither the sheet's size nor its count of declarations
  // gives this away; the expansion itself has to be bounded.
  for (int i = 1; i <= 40; ++i) {
    sheet += "--l" + std::to_string(i) + ": var(--l" + std::to_string(i - 1) + ") var(--l" +
             std::to_string(i - 1) + ");";
  }
  // The second element defines its own --l0 and must be unaffected by the failed expansion on the
  // first.
  sheet += "display: var(--l40, flex)} #b{--l0: inline; display:var(--l0)}";
  const Page page("<style>" + sheet + "</style><span id=a></span><span id=b>");
  // Too long to be a value: the property is invalid, and var() takes its fallback.
  EXPECT_EQ(page.value("a", D), "flex");
  // Only the value that grew too long is given up; var() goes on working elsewhere in the same
  // page.
  EXPECT_EQ(page.value("b", D), "inline");
}

// Puts several kinds of extreme input into one sheet under the default limits. The aim is that the
// reader finishes or refuses, without running out of stack or time.
TEST(CssCascade, PathologicalSheetsStayWithinBounds) {
  // Two characters for each step, so some 153,600 universal selectors joined by descendant
  // combinators. No element here has that many ancestors, so the rule cannot match, but a matcher
  // must find that out cheaply.
  std::string stars;
  while (stars.size() < 300 * 1024) stars += "* ";
  std::string nots;
  // Each :not(.x) adds one class to the specificity, which makes this selector (0, 10000, 1). It
  // matches every span, the one with the id included.
  for (int i = 0; i < 10000; ++i) nots += ":not(.x)";
  std::string manyRules;
  while (manyRules.size() < 300 * 1024) manyRules += ".c #a{display:block}\n";
  // A hundred thousand levels of brackets, which would exhaust the stack of a parser that calls
  // itself for each level.
  const std::string parens = std::string(100000, '(') + std::string(100000, ')');
  // The float sits behind the two conditions made of brackets, the display behind the long
  // selectors and the repeated rule. The two checks below therefore tell the two parts apart.
  const std::string sheet = stars + "a{display:block}\n" + "span" + nots + "{display:flex}\n" +
                            "@media " + parens + "{#a{float:left}}\n" + "@supports " + parens +
                            "{#a{float:left}}\n" + manyRules;
  std::string body;
  for (int i = 0; i < 200; ++i) body += "<div class=c><span><a>x</a></span></div>";
  // Two outcomes are accepted: correct values, or SheetTooCostly. Another exception fails the
  // test.
  try {
    const Page page("<style>" + sheet + "</style>" + body + "<div class=c><span id=a>");
    EXPECT_EQ(page.value("a", F), "-");
    // The rule .c #a has specificity (1, 1, 0) and must beat the 10,000 classes of the :not()
    // chain, which would give "flex". Counts of classes must never carry over into the count of
    // ids.
    EXPECT_EQ(page.value("a", D), "block");
  } catch (const SheetTooCostly&) {
    // Refused with the bounded error is fine too.
  }
}

}  // namespace
}  // namespace varnel::css
