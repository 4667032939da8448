// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <gumbo.h>
#include <pthread.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "page/css/author_style.h"
#include "page/html_document.h"

namespace varnel {
namespace {

// The page's own style as these tests give it, in place of the cascade: an element's style
// attribute, read as "property: value" declarations (the last one wins), is what the
// cascade would give for it. The white-space shorthand reaches its longhands as in CSS.
class StyleAttributes : public css::AuthorStyle {
 public:
  // The returned view points into the attribute text held by the parsed tree, so it is good only
  // as long as that tree is. nullopt means that the element declares nothing for this property,
  // and is not the same answer as a declared keyword such as "initial" or "inherit", which comes
  // back as written.
  std::optional<std::string_view> valueOf(const GumboInternalNode* element,
                                          css::Property property) const override {
    // The style attribute alone is consulted: no selector, presentational attribute or parent is
    // looked at here. Inheritance and the built-in style of an element are left to the caller,
    // which must act on nullopt and on keywords like "inherit".
    return declared(element, "style", property);
  }

  // An element's ::before and ::after are styled by its attributes "before" and "after"; a
  // string as content is "generated".
  std::optional<std::string_view> pseudoValueOf(const GumboInternalNode* element,
                                                css::PseudoElement pseudo,
                                                css::Property property) const override {
    // Before is matched by name and everything else falls to "after", so this mapping holds as
    // long as the enum has just these two pseudo-elements. An element without the attribute gives
    // nullopt for whatever property is asked.
    const auto value = declared(
        element, pseudo == css::PseudoElement::Before ? "before" : "after", property);
    // The check looks at the first character alone: content:"x" is seen as the text "x" with its
    // quotes and becomes "generated", while content:none has no quote and passes through as
    // "none". Other properties skip this branch, so display:block beside the content is returned
    // as it stands.
    if (property == css::Property::Content && value && value->starts_with('"')) {
      // The literal lives for the whole program, so the view handed back does not dangle although
      // it does not point into the attribute.
      return "generated";
    }
    // When the attribute sets other properties but no content, this is nullopt for Content. The
    // case after='display:block' rests on that: it expects "i j", a line that goes on as if there
    // were no pseudo-element.
    return value;
  }

 private:
  // Scans the attribute from left to right, one declaration at a time, and keeps the latest value
  // that applies to the property. For "float:left;display:inline-block" and the property Display,
  // the first pass matches nothing and the second sets "inline-block". It needs no object state,
  // hence static.
  static std::optional<std::string_view> declared(const GumboInternalNode* element,
                                                  const char* attribute,
                                                  css::Property property) {
    // The attribute list belongs to the tree's element data, so the caller must pass an element
    // node: for a text node v.element would be the wrong member of the union.
    const GumboAttribute* style = gumbo_get_attribute(&element->v.element.attributes, attribute);
    // gumbo returns a null pointer when the element lacks the attribute; this must be caught
    // before style->value is read.
    if (style == nullptr) {
      // A missing attribute and one that does not name the property give the same answer, nullopt,
      // so callers cannot tell them apart and need not.
      return std::nullopt;
    }
    // Starts out empty and is overwritten by each declaration that applies, which is how a later
    // one beats an earlier one. Returning at the first match would turn that order round.
    std::optional<std::string_view> value;
    // A view of the attribute's NUL-terminated string. The pieces cut from it below are views too,
    // so nothing is copied on the way to the caller.
    std::string_view rest = style->value;
    // The loop ends because each pass removes at least one character, or the whole remainder, from
    // rest. An empty attribute skips the loop and gives nullopt.
    while (!rest.empty()) {
      // find gives npos when no semicolon is left, and min turns that into the length, so the last
      // declaration needs no semicolon after it. Quotes are not looked at: a semicolon ends the
      // declaration even inside a content string, so test strings must do without one.
      const std::size_t end = std::min(rest.find(';'), rest.size());
      const std::string_view declaration = rest.substr(0, end);
      // Steps over the semicolon when there was one and otherwise leaves an empty view, which
      // stops the loop. In "float:left;display:none" the semicolon is at 10, so the rest starts at
      // 11 with "display:none". This has to come before the continue below, or a piece without a
      // colon would be read again for ever.
      rest = end < rest.size() ? rest.substr(end + 1) : std::string_view();
      const std::size_t colon = declaration.find(':');
      // A piece without a colon, such as the empty one between two semicolons, declares nothing
      // and must not disturb a value found earlier.
      if (colon == std::string_view::npos) {
        continue;
      }
      // The first colon divides name and value, so further colons stay in the value. Both sides
      // are trimmed because the comparisons below are exact; they are also case-sensitive, so
      // tests write names and keywords in lower case.
      const std::string_view name = trimmed(declaration.substr(0, colon));
      const std::string_view written = trimmed(declaration.substr(colon + 1));
      // The enumerator serves as the index into kNames, so a longhand is found by its own name.
      // This comes first, and the two shorthand branches below are reached only by names that
      // differ from it.
      if (name == kNames[static_cast<std::size_t>(property)]) {
        // Writes to the same variable as the shorthand branches, so the order in the attribute
        // decides between them. "white-space:pre;text-wrap-mode:wrap" asked for TextWrapMode is
        // first "nowrap" and then "wrap".
        value = written;
      } else if (name == "white-space" && property == css::Property::WhiteSpaceCollapse) {
        // A shorthand answers for two properties, one question at a time: the same
        // "white-space:pre" gives "preserve" here and "nowrap" in the branch below, depending on
        // which longhand was asked for.
        value = collapseOf(written);
      } else if (name == "white-space" && property == css::Property::TextWrapMode) {
        // For a property other than the two longhands, a white-space declaration falls through
        // this chain and leaves value as it was.
        value = wrapOf(written);
      }
    }
    // nullopt when no declaration applied, otherwise the last one that did.
    return value;
  }

  // The order has to be that of the enumerators of css::Property, because declared() indexes by
  // their value; swapping two entries would make tests set one property while naming another. Too
  // many names fail to compile, but too few leave empty entries at the end, and the properties
  // there would no longer be found by name.
  static constexpr std::array<std::string_view, css::kPropertyCount> kNames = {
      "display", "visibility", "white-space-collapse", "text-transform", "position", "float",
      "content", "text-wrap-mode", "unicode-bidi"};

  // Strips blanks at both ends and nothing else, so tabs and line feeds in a declaration would
  // stay and spoil the comparison. The empty check comes first in each loop because front() and
  // back() are undefined on an empty view; a string of blanks alone ends up empty.
  static std::string_view trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    // Still a view into the caller's characters, now with its ends moved inwards.
    return s;
  }

  // The half of the shorthand that says what happens to spaces and line feeds; wrapOf gives the
  // other half. Together, "pre-line" is preserve-breaks with wrap, "nowrap" is collapse with
  // nowrap, and "pre-wrap" is preserve with wrap.
  static std::string_view collapseOf(std::string_view whiteSpace) {
    // These two treat white space alike and differ only in wrapping, so the distinction between
    // them is left to wrapOf.
    if (whiteSpace == "pre" || whiteSpace == "pre-wrap") return "preserve";
    // Line feeds are kept while runs of spaces and tabs still collapse: the pre-line tabs case
    // turns "a \t\n\t b" into "a\nb".
    if (whiteSpace == "pre-line") return "preserve-breaks";
    // The mirror of the pair above: both collapse, and the ban on wrapping in "nowrap" shows only
    // in wrapOf.
    if (whiteSpace == "normal" || whiteSpace == "nowrap") return "collapse";
    return whiteSpace;  // break-spaces and the CSS-wide keywords
  }

  // Wrapping matters to these tests although the text has no soft line breaks in it: a collapsible
  // line feed after preserved spaces is dropped or kept depending on whether those spaces may
  // wrap. With pre-wrap, "a\n " followed by "\nb" gives "a\n b"; with pre it gives "a\n  b".
  static std::string_view wrapOf(std::string_view whiteSpace) {
    // The two values that forbid wrapping, one that preserves white space and one that collapses
    // it.
    if (whiteSpace == "pre" || whiteSpace == "nowrap") return "nowrap";
    // These keywords are not wrap modes but have to reach the reader unchanged, so that it can
    // resolve them against the parent or the initial value. Turning "inherit" into "wrap" here
    // would cut off a nowrap set further out.
    if (whiteSpace == "inherit" || whiteSpace == "initial" || whiteSpace == "unset") {
      return whiteSpace;
    }
    // What is left over allows wrapping, among it normal, pre-wrap, pre-line and break-spaces.
    return "wrap";
  }
};

// Parses a page with StyleAttributes as the source of its style. The second argument is a factory
// that gets a node and returns the style object; since StyleAttributes keeps no state and reads
// the element it is asked about, the node can be ignored. Callers check the result for null before
// using it.
std::shared_ptr<HtmlDocument> parseStyled(const std::string& page) {
  // The callback hands over a new object as a unique_ptr, so the receiver owns it and no test has
  // to keep it alive.
  return HtmlDocument::parse(
      page, [](const GumboInternalNode*) { return std::make_unique<StyleAttributes>(); });
}

// The text of the cell with id "c" in a page without a doctype, as the release page is.
std::string cellText(const std::string& page) {
  // No style factory is passed, so this reads the page as the production parser does. The document
  // is held in a local until the text has been read, and the string is returned by value, so it
  // outlives the page.
  const auto doc = HtmlDocument::parse(page);
  // gtest's ASSERT macros return without a value and so cannot be used in a function that returns
  // a string; EXPECT records the failure instead.
  EXPECT_NE(doc, nullptr);
  const HtmlElement cell = doc->elementById("c");
  // Checks that the lookup found the cell. Without it, a page whose markup lost the cell would
  // show up just as a puzzling difference between two texts.
  EXPECT_TRUE(cell);
  return cell.innerText();
}

// One row of a test table: markup in, text out. The fields are plain C strings, so the tables need
// no construction work and cannot hold a NUL within a text. StyleOfTheCellItself uses the same
// struct with CSS declarations in place of markup.
struct Case {
  // Printed with a failure. The loops run many cases inside one test, so this is what tells which
  // of them broke.
  const char* what;
  // Inserted as it is between the tags of a table cell, so it may leave its own elements open but
  // must not close that cell.
  const char* cellHtml;
  // Compared exactly, white space included: a trailing space, a tab between cells or a doubled
  // line feed is part of what is being tested.
  const char* expected;
};

// Every expected text is what headless Chromium gives as the cell's innerText for the same
// markup in a table cell of a page without a doctype.
const Case kCases[] = {
    {"ruby makes its children inline-level", "a<ruby>x<div>b</div><table><tr><td>t</td></tr>"
     "</table>c</ruby>d", "axbtcd"},
    {"collapses runs and trims line ends",
     "\n   <font face=\"Arial\" size=2> <b> 7.7 </b>\n   Бухгалтерия\n   </font>\n",
     "7.7 Бухгалтерия"},
    {"collapses across inline elements", "<span>a</span><span> b</span> <span> </span><b>c </b>",
     "a b c"},
    {"tabs, line feeds and CR", "a&#9;b\tc&#13;&#10;d", "a b c d"},
    {"form feed is not white space", "x&#12;y",
     "x\x0c"
     "y"},
    {"nbsp kept", "a&nbsp; b&nbsp;", "a\u00a0 b\u00a0"},
    {"nbsp alone", " &nbsp; ", "\u00a0"},
    {"nbsp around br", "x&nbsp;<br>&nbsp;y", "x\u00a0\n\u00a0y"},
    {"br", "a<span hidden>h</span><br> b <br>c", "a\nb\nc"},
    {"br runs", "a<br><br><br>b", "a\n\n\nb"},
    {"trailing br kept", "a<br><br>", "a\n\n"},
    {"only br", "<br>", "\n"},
    {"leading br before a block", "<br><div>x</div>", "\n\nx"},
    {"br after a block", "<div>x</div><br>", "x\n\n"},
    {"blocks", "x<span><div>y</div></span>z", "x\ny\nz"},
    {"nested blocks merge", "<div><div>x</div></div><div>y</div>", "x\ny"},
    {"paragraphs", "<p>a</p><p>b</p><div>c</div>", "a\n\nb\n\nc"},
    {"paragraph inside text", "a<h1>H</h1><p>p</p>b", "a\nH\n\np\n\nb"},
    {"empty blocks at the ends", "<p></p><div></div>x<p></p>", "x"},
    {"list", "<ul><li>x<li>y</ul>z", "x\ny\nz"},
    {"pre keeps white space", "<pre>  a\n  b  </pre>", "  a\n  b  "},
    {"pre drops its first line feed", "<pre>\na\nb\n</pre>", "a\nb\n"},
    {"pre between text", "x<pre> a  </pre>y", "x\n a  \ny"},
    {"xmp and listing", "<xmp> a  b </xmp><listing>\n l  m </listing>", " a  b \n l  m "},
    {"nowrap collapses", "a <nobr> b  c </nobr> d", "a b c d"},
    {"not rendered elements",
     "z<template>t</template><script>s</script><style>p{}</style><noscript>n</noscript><title>t</"
     "title>y",
     "zy"},
    {"hidden attribute", "<div hidden>h</div>v<b hidden>w</b>", "v"},
    {"comment", "a<!-- c -->b", "ab"},
    {"image keeps spaces apart", "a <img src=x alt=alt> b<img>c", "a  bc"},
    {"image at line start", " <img> x", " x"},
    {"form controls", "x<textarea> t </textarea>y<input type=HIDDEN>z<input value=v>w", "xyzw"},
    {"button has lines of its own", "a<button> b </button>c a <button></button> b", "abc a  b"},
    {"select shows options as lines",
     "s<select><option>o1</option><optgroup label=g><option>o2</optgroup>  t <b>b</b></select>e",
     "s\no1\no2\ne"},
    {"select keeps the spaces around it",
     "x <select><option>o</option></select> y|x <select></select> y|x <select><optgroup "
     "label=g></optgroup></select> y",
     "x \no\n y|x  y|x \n y"},
    {"option text",
     "<select><option> a  <b>b</b>\n<script>s</script>c&nbsp;&nbsp;d </option><option "
     "label=l>e</option></select>",
     "a b c\u00a0\u00a0d\ne"},
    {"option outside select", "a<option>o</option>b<optgroup>g</optgroup>c", "a\no\nb\ng\nc"},
    {"ruby", "a<rt>b</rt>c<ruby>d<rp>(</rp><rt>r</rt><rp>)</rp></ruby>", "abcdr"},
    {"details",
     "<details><summary>s</summary>d</details><details open><summary>s</summary>d</details>",
     "s\ns\nd"},
    {"replaced content is not rendered",
     "a<object>o</object>b<video>v</video>c<canvas>cv</canvas>d<iframe>if</iframe>e", "abcde"},
    {"nested table", "<table><tr><td><div>x</div></td><td>y</td></tr><tr><td>z</td></tr></table>",
     "x\n\ty\nz"},
    {"nested table rows in tree order",
     "<table><tfoot><tr><td>f1</td></tr></tfoot><tbody><tr><td>b1</td><td>b2</td></tr></"
     "tbody><thead><tr><td>h1</td></tr></thead></table>",
     "f1\nb1\tb2\nh1"},
    {"hidden rows and cells have no box",
     "x<table><tr><td>1</td><td hidden>2</td></tr><tr hidden><td>3</td></tr></table>y", "x\n1\ny"},
    {"caption", "<table><caption>cap</caption><tr><td>1</td></tr></table>", "cap\n1"},
    {"text around a nested table", "<p>x</p>y<table><tr><td>1</td></tr></table>z", "x\n\ny\n1\nz"},
    {"zero width space joins lines", "a&#8203;\nb a&#8203; b", "a\u200bb a\u200b b"},
    {"wide characters join lines", "&#20013;\n&#25991; &#20013; &#25991;",
     "\u4e2d \u6587 \u4e2d \u6587"},
    {"svg text", "a<svg><text> t  u </text><desc>d</desc><g><text>v</text></g></svg>b",
     "a\nt u\nv\nb"},
};

// Runs every entry of kCases through cellText, with no page style beyond the built-in one. A
// mismatch is recorded and the loop goes on, so one run shows the full list of cases that differ.
TEST(InnerText, MatchesTheBrowser) {
  for (const Case& c : kCases) {
    // The cell is the block whose line ends get trimmed, so leading and trailing white space of a
    // case disappears unless it is preserved. The html tag has no doctype before it, which puts
    // the parser in quirks mode; adding one would change the texts of cases that depend on the
    // mode.
    const std::string page =
        std::string("<html><body><table><tr><td id=\"c\">") + c.cellHtml + "</td></tr></table>";
    // The element is looked up by the id given in the wrapper, so a case must not use the id "c"
    // in its own markup.
    EXPECT_EQ(cellText(page), c.expected) << c.what;
  }
}

// In quirks mode a table does not inherit white-space from a pre around it (as Chromium).
TEST(InnerText, TableInsidePreDependsOnTheDocumentMode) {
  // The same body serves both checks, so the doctype is the sole difference between them. The
  // double spaces inside the cell make the inherited value visible: they survive if pre reaches
  // the cell and collapse if the table stops it.
  const std::string body = "<body><pre><table><tr><td id=c>  p  q  </td></tr></table></pre>";
  // Without a doctype the table starts again from normal white space: the ends are trimmed and the
  // two spaces between p and q become one.
  EXPECT_EQ(cellText(body), "p q");
  // With the doctype the value of the pre passes through the table to the cell, and all six spaces
  // stay.
  EXPECT_EQ(cellText("<!DOCTYPE html>" + body), "  p  q  ");
}

// A cell that is not rendered gives its text content, script text included (as Chromium).
TEST(InnerText, CellThatIsNotRenderedGivesItsTextContent) {
  // The hidden row takes the box away from the cell, so no layout rule applies: the blanks at both
  // ends stay and nothing is collapsed. The script and style bodies are ordinary text children
  // here, which is why "var x;" and "p{}" appear between the words.
  EXPECT_EQ(cellText("<table><tr hidden><td id=c> hidden <b>row</b> <script>var x;</script>"
                     "<style>p{}</style> end </td></tr></table>"),
            " hidden row var x;p{} end ");
  // Here the cell itself is hidden. The text of the template is still missing, because the
  // contents of a template belong to a separate fragment and are not its children; what remains is
  // " a " followed by "b".
  EXPECT_EQ(cellText("<table><tr><td id=c hidden> a <template>t</template>b</td></tr></table>"),
            " a b");
  // Nothing on the cell or its row hides it: it is the object around the table whose content is
  // not rendered. An ancestor at a distance therefore counts as well, and the double space in the
  // text shows that the raw content was returned.
  EXPECT_EQ(cellText("<object><table><tr><td id=c> fall  back </td></tr></table></object>"),
            " fall  back ");
}

// The page's own style, each case in the table cell with id "c" (quirks mode, as the release
// page). Every expected text is what headless Chromium gives for the same markup with the
// same declarations in style attributes.
const Case kStyledCases[] = {
    {"block", "a<span style=\"display:block\">b</span>c", "a\nb\nc"},
    {"inline div", "a<div style=\"display:inline\">b</div>c", "abc"},
    {"inline-block", "a<span style=\"display:inline-block\"> b </span>c", "abc"},
    {"inline-block spaces", "a <span style=\"display:inline-block\"> b </span> c", "a b c"},
    {"flow-root", "a<span style=\"display:flow-root\">b</span>c", "a\nb\nc"},
    {"list-item", "a<span style=\"display:list-item\">b</span>c", "a\nb\nc"},
    {"inline list-item", "a<div style=\"display:inline list-item\">b</div>c", "abc"},
    {"inline flow-root", "a<div style=\"display:inline flow-root\">b</div>c", "abc"},
    {"none subtree",
     "a<div style=\"display:none\">b<span style=\"display:block\">c</span><br></div>d", "ad"},
    {"contents", "a<div style=\"display:contents\">b</div>c", "abc"},
    {"contents p", "a<p style=\"display:contents\">b</p>c", "abc"},
    {"inline p", "a<p style=\"display:inline\">b</p>c", "a\n\nb\n\nc"},
    {"contents td", "<table><tr><td style=\"display:contents\">a</td><td>b</td></tr></table>",
     "ab"},
    {"contents in flex",
     "a<div style=\"display:flex\"><div "
     "style=\"display:contents\"><span>x</span><span>y</span></div></div>b",
     "a\nx\ny\nb"},
    {"flex", "a<div style=\"display:flex\"><span>x</span><span>y</span></div>b", "a\nx\ny\nb"},
    {"flex text", "a<div style=\"display:flex\">t <span>x</span> u</div>b", "a\nt\nx\nu\nb"},
    {"inline-flex", "a<span style=\"display:inline-flex\"><span>x</span><span>y</span></span>b",
     "a\nx\ny\nb"},
    {"grid", "a<div style=\"display:grid\"><span>x</span><span>y</span></div>b", "a\nx\ny\nb"},
    {"inline-grid", "a<span style=\"display:inline-grid\"><span>x</span><span>y</span></span>b",
     "a\nx\ny\nb"},
    {"flex item inline-block",
     "a<div style=\"display:flex\"><span style=\"display:inline-block\">x</span>y</div>b",
     "a\nx\ny\nb"},
    {"flex item table-cell",
     "a<div style=\"display:flex\"><span style=\"display:table-cell\">x</span><span "
     "style=\"display:table-cell\">y</span></div>b",
     "a\nx\ny\nb"},
    {"table", "a<span style=\"display:table\">b</span>c", "a\nb\nc"},
    {"inline-table", "a<span style=\"display:inline-table\">b</span>c", "abc"},
    {"table-cell divs",
     "<div style=\"display:table-cell\">a</div> <div style=\"display:table-cell\">b</div>", "a\tb"},
    {"table-cell spans in text",
     "x<span style=\"display:table-cell\">a</span><span style=\"display:table-cell\">b</span>y",
     "xa\tby"},
    {"table-cell split by inline",
     "<div style=\"display:table-cell\">a</div><span>s</span><div "
     "style=\"display:table-cell\">b</div>",
     "asb"},
    {"table-row spans",
     "<div style=\"display:table-row\"><span style=\"display:table-cell\">a</span><span "
     "style=\"display:table-cell\">b</span></div><div style=\"display:table-row\"><span "
     "style=\"display:table-cell\">c</span></div>",
     "a\tb\nc"},
    {"div table",
     "x<div style=\"display:table\"><div style=\"display:table-row\"><div "
     "style=\"display:table-cell\">a</div><div style=\"display:table-cell\">b</div></div><div "
     "style=\"display:table-row\"><div style=\"display:table-cell\">c</div></div></div>y",
     "x\na\tb\nc\ny"},
    {"div table groups",
     "<div style=\"display:table\"><div style=\"display:table-header-group\"><div "
     "style=\"display:table-row\"><div style=\"display:table-cell\">h</div></div></div><div "
     "style=\"display:table-row-group\"><div style=\"display:table-row\"><div "
     "style=\"display:table-cell\">b</div></div></div><div "
     "style=\"display:table-footer-group\"><div style=\"display:table-row\"><div "
     "style=\"display:table-cell\">f</div></div></div></div>",
     "h\nb\nf"},
    {"table-caption", "a<span style=\"display:table-caption\">b</span>c", "a\nb\nc"},
    {"table-column",
     "a<span style=\"display:table-column\">b</span>c<span "
     "style=\"display:table-column-group\">d</span>e",
     "a\nc\ne"},
    {"td block", "<table><tr><td style=\"display:block\">a</td><td>b</td></tr></table>", "a\nb"},
    {"td inline", "<table><tr><td style=\"display:inline\">a</td><td>b</td></tr></table>", "ab"},
    {"last td block", "<table><tr><td>a</td><td style=\"display:block\">b</td></tr></table>",
     "a\t\nb"},
    {"tr block",
     "<table><tr style=\"display:block\"><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>",
     "a\tb\nc"},
    {"last tr none", "<table><tr><td>a</td></tr><tr style=\"display:none\"><td>c</td></tr></table>",
     "a"},
    {"ruby", "a<span style=\"display:ruby\">b<span style=\"display:ruby-text\">r</span></span>c",
     "abrc"},
    {"float", "a<span style=\"float:left\">b</span>c", "a\nb\nc"},
    {"float right in cell", "x <span style=\"float:right\">f</span> y", "x \nf\ny"},
    {"float inline-block", "a<span style=\"float:left;display:inline-block\">b</span>c", "a\nb\nc"},
    {"float table-cell",
     "<div style=\"display:table-cell;float:left\">a</div><div "
     "style=\"display:table-cell\">b</div>",
     "a\nb"},
    {"float display none", "a<span style=\"float:left;display:none\">b</span>c", "ac"},
    {"float contents", "a<span style=\"float:left;display:contents\">b</span>c", "abc"},
    {"absolute", "a<span style=\"position:absolute\">b</span>c", "a\nb\nc"},
    {"relative", "a<span style=\"position:relative\">b</span>c", "abc"},
    {"absolute inline-flex", "a<span style=\"position:absolute;display:inline-flex\">b</span>c",
     "a\nb\nc"},
    {"absolute td", "<table><tr><td style=\"position:absolute\">a</td><td>b</td></tr></table>",
     "a\nb"},
    {"float td", "<table><tr><td style=\"float:left\">a</td><td>b</td></tr></table>", "a\nb"},
    {"display inherit",
     "<div style=\"display:flex\"><span style=\"display:inherit\">x<span>y</span></span></div>",
     "x\ny"},
    {"display initial div", "a<div style=\"display:initial\">b</div>c", "abc"},
    {"display unset div", "a<div style=\"display:unset\">b</div>c", "abc"},
    {"display revert div",
     "a<div style=\"display:revert\">b</div><span style=\"display:revert\">c</span>d", "a\nb\ncd"},
    {"display revert td", "<table><tr><td style=\"display:revert\">a</td><td>b</td></tr></table>",
     "a\tb"},
    {"display none br", "a<br style=\"display:none\">b", "ab"},
    {"br block", "a<br style=\"display:block\">b", "a\nb"},
    {"img block", "a <img style=\"display:block\"> b", "a\nb"},
    {"button block", "a<button style=\"display:block\">b</button>c", "a\nb\nc"},
    {"select block", "a<select style=\"display:block\"><option>o</option></select>c", "a\no\nc"},
    {"option inline in select",
     "a<select><option style=\"display:inline\">o</option><option>p</option></select>c",
     "a\no\np\nc"},
    {"hidden attr display block", "a<span hidden style=\"display:block\">b</span>c", "a\nb\nc"},
    {"script block", "a<script style=\"display:block\">s</script>c", "a\ns\nc"},
    {"head style block", "a<style style=\"display:block\">st</style>c", "a\nst\nc"},
    {"details content", "<details style=\"display:block\"><summary>s</summary>d</details>", "s"},
    {"li inline", "<ul><li style=\"display:inline\">a</li><li style=\"display:inline\">b</li></ul>",
     "ab"},
    {"inline-block p", "a<p style=\"display:inline-block\">b</p>c", "a\n\nb\n\nc"},
    {"table part p",
     "a<p style=\"display:table-row-group\">p</p>b<p style=\"display:table-row\">r</p>c<p "
     "style=\"display:table-cell\">d</p>e",
     "a\n\np\n\nbrcde"},
    {"flex p", "a<span style=\"display:flex\"><p>b</p></span>c", "a\n\nb\n\nc"},
    {"hidden span", "a<span style=\"visibility:hidden\">b</span>c", "ac"},
    {"hidden block", "a<div style=\"visibility:hidden\">b</div>c", "ac"},
    {"hidden empty-ish blocks", "<div>a</div><div style=\"visibility:hidden\">b</div><div>c</div>",
     "a\nc"},
    {"hidden p", "a<p style=\"visibility:hidden\">b</p>c", "ac"},
    {"hidden block visible child",
     "a<div style=\"visibility:hidden\">b<span style=\"visibility:visible\">v</span>b</div>c",
     "avc"},
    {"hidden block visible block child",
     "a<div style=\"visibility:hidden\">b<div style=\"visibility:visible\">v</div>b</div>c",
     "a\nv\nc"},
    {"hidden inherit",
     "a<div style=\"visibility:hidden\"><span>x</span><span "
     "style=\"visibility:inherit\">y</span><span style=\"visibility:initial\">z</span><span "
     "style=\"visibility:unset\">u</span><span style=\"visibility:revert\">r</span></div>c",
     "azc"},
    {"collapse span", "a<span style=\"visibility:collapse\">b</span>c", "ac"},
    {"collapse tr",
     "<table><tr style=\"visibility:collapse\"><td>a</td></tr><tr><td>b</td></tr></table>", "b"},
    {"collapse last tr",
     "<table><tr><td>a</td></tr><tr style=\"visibility:collapse\"><td>b</td></tr></table>", "a\n"},
    {"hidden td",
     "<table><tr><td style=\"visibility:hidden\">a</td><td>b</td></tr><tr><td>c</td><td "
     "style=\"visibility:hidden\">d</td></tr></table>",
     "b\nc\t"},
    {"hidden tr",
     "<table><tr style=\"visibility:hidden\"><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>",
     "c"},
    {"hidden br", "a<span style=\"visibility:hidden\"><br></span>b", "ab"},
    {"hidden br itself", "a<br style=\"visibility:hidden\">b", "ab"},
    {"hidden img spaces", "a <img style=\"visibility:hidden\"> b", "a  b"},
    {"hidden inline-block", "a <span style=\"display:inline-block;visibility:hidden\">x</span> b",
     "a  b"},
    {"hidden spaces", "a<span style=\"visibility:hidden\"> x </span>b", "ab"},
    {"hidden spaces 2", "a <span style=\"visibility:hidden\">x</span> b", "a  b"},
    {"hidden table in cell",
     "x<table style=\"visibility:hidden\"><tr><td>a</td><td "
     "style=\"visibility:visible\">b</td></tr></table>y",
     "xby"},
    {"hidden select",
     "a<select style=\"visibility:hidden\"><option>o</option><option "
     "style=\"visibility:visible\">p</option></select>c",
     "ac"},
    {"hidden display none child",
     "a<div style=\"visibility:hidden\"><div "
     "style=\"display:none;visibility:visible\">n</div></div>c",
     "ac"},
    {"visible under none",
     "a<div style=\"display:none\"><span style=\"visibility:visible\">n</span></div>c", "ac"},
    {"hidden contents",
     "a<div style=\"display:contents;visibility:hidden\">b<span "
     "style=\"visibility:visible\">v</span></div>c",
     "avc"},
    {"hidden float", "a<span style=\"float:left;visibility:hidden\">b</span>c", "ac"},
    {"noscript block", "a<noscript style=\"display:block\">n</noscript>c", "ac"},
    {"template block", "a<template style=\"display:block\">t</template>c", "a\nc"},
    {"title block", "a<title style=\"display:block\">t</title>c", "a\nt\nc"},
    {"datalist block", "a<datalist style=\"display:block\">t</datalist>c", "a\nt\nc"},
    {"rp inline", "a<ruby>b<rp style=\"display:inline\">(</rp><rt>r</rt></ruby>c", "ab(rc"},
    {"input hidden block", "a<input type=hidden style=\"display:block\">c", "ac"},
    {"form in table block",
     "<table><form style=\"display:block\"><tr><td>a</td></tr></form></table>", "a"},
    {"textarea block", "a<textarea style=\"display:block\">t</textarea>c", "a\nc"},
    {"input inline", "a <input style=\"display:inline\"> c", "a  c"},
    {"audio block", "a<audio style=\"display:block\">t</audio>c", "ac"},
    {"closed dialog block", "a<dialog style=\"display:block\">d</dialog>c", "a\nd\nc"},
    {"summary none", "<details open><summary style=\"display:none\">s</summary>d</details>", "d"},
    {"svg block", "a<svg style=\"display:block\"><text>t</text></svg>c", "a\nt\nc"},
    {"svg text none", "a<svg><text style=\"display:none\">t</text><text>u</text></svg>c",
     "a\nu\nc"},
    {"nobr pre", "a<nobr style=\"white-space:pre\">  b  </nobr>c", "a  b  c"},
    {"td nowrap pre", "<table><tr><td nowrap style=\"white-space:pre\">  b  </td></tr></table>",
     "  b  "},
    {"pre span", "x<span style=\"white-space:pre\">  a \t b  </span>y", "x  a \t b  y"},
    {"pre-line", "x<div style=\"white-space:pre-line\">  a   \n  b  \n\nc  </div>y",
     "x\na\nb\n\nc\ny"},
    {"pre-line tabs", "<span style=\"white-space:pre-line\">a \t\n\t b</span>", "a\nb"},
    {"pre-wrap", "<span style=\"white-space:pre-wrap\">  a \n b  </span>", "  a \n b  "},
    {"break-spaces", "<span style=\"white-space:break-spaces\">  a \n b  </span>", "  a \n b  "},
    {"wsc preserve", "<span style=\"white-space-collapse:preserve\">  a \n b  </span>",
     "  a \n b  "},
    {"wsc preserve-breaks",
     "<span style=\"white-space-collapse:preserve-breaks\">  a \n b  </span>", "a\nb"},
    {"wsc break-spaces", "<span style=\"white-space-collapse:break-spaces\">  a \n b  </span>",
     "  a \n b  "},
    {"pre normal", "<pre style=\"white-space:normal\">  a \n b  </pre>", "a b"},
    {"pre revert", "<pre style=\"white-space:revert\">\n  a  </pre>", "  a  "},
    {"in pre initial", "<pre>  a <span style=\"white-space:initial\"> b  c </span> d </pre>",
     "  a  b c  d "},
    {"in pre unset", "<pre><span style=\"white-space:unset\"> b  c </span></pre>", " b  c "},
    {"pre-line collapse boundary", "<span style=\"white-space:pre-line\">a </span> <span>b</span>",
     "a b"},
    {"collapse then pre", "a <span style=\"white-space:pre\"> b</span>", "a  b"},
    {"pre then collapse", "<span style=\"white-space:pre\">a </span> b", "a  b"},
    {"pre-line leading", "<div style=\"white-space:pre-line\">\n\na</div>", "\n\na"},
    {"pre leading newline div", "<div style=\"white-space:pre\">\na</div>", "\na"},
    {"pre trailing in block", "<div style=\"white-space:pre\">a  </div>b", "a  \nb"},
    {"pre-wrap trailing", "<div style=\"white-space:pre-wrap\">a  </div>b", "a  \nb"},
    {"pre-line zwsp", "<span style=\"white-space:pre-line\">a&#8203;\nb</span>", "a\u200b\nb"},
    {"hidden first space", "a<span style=\"visibility:hidden\">x </span> b", "ab"},
    {"hidden block line", "a <div style=\"visibility:hidden\">x</div> b", "ab"},
    {"hidden pre", "<span style=\"white-space:pre;visibility:hidden\">  x  </span>b", "b"},
    {"hidden collapse pre",
     "a<span style=\"visibility:hidden\"> </span><span style=\"white-space:pre\"> b</span>", "a b"},
    {"float trailing space", "x <span style=\"float:right\">f</span>", "x\nf"},
    {"float leading", "<span style=\"float:right\">f</span> y", "f\ny"},
    {"float between spaces", "x <span style=\"float:left\">f</span> <b>y</b>", "x \nf\ny"},
    {"abs trailing", "x <span style=\"position:absolute\">f</span> y", "x \nf\ny"},
    {"float in block", "<div>x <span style=\"float:left\">f</span> y</div>z", "x \nf\ny\nz"},
    {"float with block inside", "x <span style=\"float:left\">f<div>g</div>h</span> y",
     "x \nf\ng\nh\ny"},
    {"two floats", "x <span style=\"float:left\">f</span> <span style=\"float:left\">g</span> y",
     "x \nf\ng\ny"},
    {"inline-block space", "x <span style=\"display:inline-block\"> f </span> y", "x f y"},
    {"float no space before", "x<span style=\"float:left\">f</span> y", "x\nf\n y"},
    {"hidden block between", "<div>a</div> <span style=\"visibility:hidden\">h</span> <div>b</div>",
     "a\nb"},
    {"upper", "<span style=\"text-transform:uppercase\">straße ǆ ﬁx ŉ ΐ</span>",
     "STRASSE Ǆ FIX ʼN Ϊ́"},
    {"lower", "<span style=\"text-transform:lowercase\">ΑΣ ΣΑ ΌΣΟΣ İ Ǆ</span>", "ας σα όσος i̇ ǆ"},
    {"capitalize",
     "<span style=\"text-transform:capitalize\">hello wORLD o'neil jean-luc 3rd ǆemal ﬁsh straße "
     "a.b a_b éa (x) «y» x1y</span>",
     "Hello WORLD O'neil Jean-Luc 3rd ǅemal ﬁsh Straße A.B A_b Éa (X) «Y» X1y"},
    {"capitalize across elements",
     "<span style=\"text-transform:capitalize\">a<b>bc</b> d<i>e</i> <i>f</i>g</span>",
     "Abc De Fg"},
    {"capitalize after inline boundary none",
     "ab<span style=\"text-transform:capitalize\">cd ef</span>", "abcd Ef"},
    {"capitalize after space boundary", "ab <span style=\"text-transform:capitalize\">cd</span>",
     "ab Cd"},
    {"capitalize nbsp", "<span style=\"text-transform:capitalize\">a&nbsp;b a b a-b a/b a:b</span>",
     "A\u00a0B A B A-B A/B A:B"},
    {"upper tr", "<span lang=\"tr\" style=\"text-transform:uppercase\">istanbul ı i̇</span>",
     "İSTANBUL I İ̇"},
    {"lower tr", "<span lang=\"tr\" style=\"text-transform:lowercase\">İSTANBUL I İ</span>",
     "istanbul ı i"},
    {"capitalize tr", "<span lang=\"tr\" style=\"text-transform:capitalize\">istanbul izmir</span>",
     "Istanbul Izmir"},
    {"upper az", "<span lang=\"az-Latn\" style=\"text-transform:uppercase\">i</span>", "İ"},
    {"upper tr-TR inherited",
     "<div lang=\"tr-TR\"><span style=\"text-transform:uppercase\">i</span><span lang=\"en\" "
     "style=\"text-transform:uppercase\">i</span><span lang=\"\" "
     "style=\"text-transform:uppercase\">i</span></div>",
     "İII"},
    {"lower lt", "<span lang=\"lt\" style=\"text-transform:lowercase\">Ì Í Ĩ J̃ Į̃</span>",
     "i̇̀ i̇́ i̇̃ j̇̃ į̇̃"},
    {"upper lt", "<span lang=\"lt\" style=\"text-transform:uppercase\">i̇̀ i̇</span>", "Ì I"},
    {"upper el", "<span lang=\"el\" style=\"text-transform:uppercase\">άλφα Ευρώπη ή</span>",
     "ΑΛΦΑ ΕΥΡΩΠΗ Ή"},
    {"upper no lang greek", "<span style=\"text-transform:uppercase\">άλφα</span>", "ΆΛΦΑ"},
    {"lower el", "<span lang=\"el\" style=\"text-transform:lowercase\">ΌΣΟΣ</span>", "όσος"},
    {"inherit none",
     "<div style=\"text-transform:uppercase\">a<span "
     "style=\"text-transform:none\">b</span><span>c</span><span "
     "style=\"text-transform:initial\">d</span><span style=\"text-transform:unset\">e</span></div>",
     "AbCdE"},
    {"math-auto",
     "<span style=\"text-transform:math-auto\">x</span> <span "
     "style=\"text-transform:math-auto\">xy</span>",
     "𝑥 xy"},
    {"upper with pre", "<span style=\"text-transform:uppercase;white-space:pre\"> a  b </span>",
     " A  B "},
    {"lower with input",
     "<div "
     "style=\"text-transform:uppercase\">a<button>b</button><select><option>o</option></select></"
     "div>",
     "Ab\no"},
    {"upper hidden",
     "<div style=\"text-transform:uppercase\">a<span style=\"visibility:hidden\">b</span>c</div>",
     "AC"},
    {"upper ligature", "<span style=\"text-transform:uppercase\">ﬀ ǰ ΐ</span>", "FF J̌ Ϊ́"},
    {"lower sigma across", "<span style=\"text-transform:lowercase\">Α<b>Σ</b> ΑΣ.</span>",
     "ασ ας."},
    {"lang xml", "<span xml:lang=\"tr\" style=\"text-transform:uppercase\">i</span>", "I"},
    {"a.b", "<span style=\"text-transform:capitalize\">a.b</span>", "A.B"},
    {"e.g. u.s.a.", "<span style=\"text-transform:capitalize\">e.g. u.s.a.</span>", "E.G. U.S.A."},
    {"a.1 1.a 3.5x", "<span style=\"text-transform:capitalize\">a.1 1.a 3.5x</span>",
     "A.1 1.A 3.5x"},
    {"a'b a’b a'1 'x ’x", "<span style=\"text-transform:capitalize\">a'b a’b a'1 'x ’x</span>",
     "A'b A’b A'1 'X ’X"},
    {"a·b a,b 1,a", "<span style=\"text-transform:capitalize\">a·b a,b 1,a</span>", "A·b A,B 1,A"},
    {"a;b a!b a?b a&b a+b a=b a@b a#b a$b a%b a*b",
     "<span style=\"text-transform:capitalize\">a;b a!b a?b a&b a+b a=b a@b a#b a$b a%b a*b</span>",
     "A;B A!B A?B A&B A+B A=B A@B A#B A$B A%B A*B"},
    {"日本 aб бa", "<span style=\"text-transform:capitalize\">日本 aб бa</span>", "日本 Aб Бa"},
    {"x́y ́a", "<span style=\"text-transform:capitalize\">x́y ́a</span>", "X́y ́A"},
    {"a\u200bb", "<span style=\"text-transform:capitalize\">a\u200bb</span>", "A\u200bB"},
    {"a\u00adb", "<span style=\"text-transform:capitalize\">a\u00adb</span>", "A\u00adb"},
    {"a’s", "<span style=\"text-transform:capitalize\">a’s</span>", "A’s"},
    {"ǳ ǲ", "<span style=\"text-transform:capitalize\">ǳ ǲ</span>", "ǲ ǲ"},
    {"ŉa", "<span style=\"text-transform:capitalize\">ŉa</span>", "ŉa"},
    {"אa 1a _a a__b", "<span style=\"text-transform:capitalize\">אa 1a _a a__b</span>",
     "אa 1a _a A__b"},
    {"a‐b a–b a—b", "<span style=\"text-transform:capitalize\">a‐b a–b a—b</span>", "A‐B A–B A—B"},
    {"a\u00a0b", "<span style=\"text-transform:capitalize\">a\u00a0b</span>", "A\u00a0B"},
    {"ab\u3000cd", "<span style=\"text-transform:capitalize\">ab\u3000cd</span>", "Ab\u3000Cd"},
    {"a׳b", "<span style=\"text-transform:capitalize\">a׳b</span>", "A׳b"},
    {"i̇x", "<span style=\"text-transform:capitalize\">i̇x</span>", "İx"},
    {"prev letter", "x<span style=\"text-transform:capitalize\">ab</span>", "xab"},
    {"prev digit", "1<span style=\"text-transform:capitalize\">ab</span>", "1ab"},
    {"prev apostrophe", "x'<span style=\"text-transform:capitalize\">ab</span>", "x'Ab"},
    {"prev dot", "x.<span style=\"text-transform:capitalize\">ab</span>", "x.Ab"},
    {"prev img", "<img><span style=\"text-transform:capitalize\">ab</span>", "Ab"},
    {"prev br", "x<br><span style=\"text-transform:capitalize\">ab</span>", "x\nAb"},
    {"prev block", "<div>x</div><span style=\"text-transform:capitalize\">ab</span>", "x\nAb"},
    {"prev inline-block",
     "x<span style=\"display:inline-block\">y</span><span "
     "style=\"text-transform:capitalize\">ab</span>",
     "xyab"},
    {"prev hidden",
     "x<span style=\"visibility:hidden\">y</span><span "
     "style=\"text-transform:capitalize\">ab</span>",
     "xab"},
    {"prev collapsed space", "x <span style=\"text-transform:capitalize\"> ab</span>", "x Ab"},
    {"in block start", "x<div style=\"text-transform:capitalize\">ab</div>", "x\nAb"},
    {"float starts a word",
     "a<span style=\"text-transform:capitalize\">x<span style=\"float:left\">yz</span>ab</span>",
     "ax\nYz\nab"},
    {"absolute goes on with the word",
     "<span style=\"text-transform:capitalize\">a<span "
     "style=\"position:absolute\">yz</span>b</span>",
     "A\nyz\nb"},
    {"float inherit takes float only",
     "<span style=\"position:absolute\">p<span style=\"float:inherit\">q</span>r</span>", "pqr"},
    {"position inherit takes position only",
     "<span style=\"float:left\">p<span style=\"position:inherit\">q</span>r</span>", "pqr"},
    {"float flex item",
     "<span style=\"display:flex\">x<span style=\"display:contents\">in <b "
     "style=\"float:left\">fl</b></span>y</span>",
     "xin\nfl\ny"},
    {"select contents", "a<select style=\"display:contents\"><option>o</select>b", "ab"},
    {"options as they are",
     "a<select style=\"text-transform:uppercase;white-space:pre\"><option "
     "style=\"text-transform:uppercase;display:none\">  x  y </option><optgroup "
     "style=\"display:none\"><option style=\"visibility:hidden\">o</option></optgroup></select>b",
     "a\nx y\no\nb"},
    {"capitalize after a block in an inline",
     "<span style=\"text-transform:capitalize\">x<div>y</div>ab<p>c</p>de<div "
     "style=\"display:flex\"><i>f</i></div>gh<div></div>ij<div>k</div> lm</span>",
     "X\nY\nab\n\nC\n\nde\nF\ngh\nIj\nK\nLm"},
    {"capitalize after a block in a block",
     "<div style=\"text-transform:capitalize\">x<div>y</div>ab<span "
     "style=\"display:inline-block\"><div>c</div></span>de</div>",
     "X\nY\nAb\nC\nde"},
    {"svg contents", "a<svg style=\"display:contents\"><text>t</text></svg>b", "ab"},
    {"anonymous rows around a row",
     "<span><b style=\"display:table-cell\">a</b><b style=\"display:table-cell\">b</b><i "
     "style=\"display:table-row\">r</i> <b style=\"display:table-cell\">c</b></span>",
     "a\tbr\nc"},
    {"loose row group",
     "<span><i style=\"display:table-row-group\"><i style=\"display:table-row\">g1</i><i "
     "style=\"display:table-row\">g2</i></i></span>|<span><i style=\"display:table-row\">r</i><i "
     "style=\"display:table-row-group\">g</i></span>",
     "g1\ng2|r\ng"},
    {"table parts in an inline keep the spaces around them",
     "<b>ij <i style=\"display:table-caption\">x</i> zz</b>|<b>ij <i "
     "style=\"display:table-cell\">x</i> <i style=\"display:table-cell\">y</i> zz</b>|<b>ij <i "
     "style=\"display:table-row;visibility:hidden\">x</i> zz</b>|ij <i "
     "style=\"display:table-cell\">x</i> zz",
     "ij \nx\n zz|ij x\ty zz|ij  zz|ijxzz"},
    {"br that preserves spaces keeps the space before it",
     "a <br style=\"white-space:pre-wrap\">b <br style=\"white-space:pre-line\">c <u "
     "style=\"white-space:pre\"><br></u>d",
     "a \nb\nc \nd"},
    {"br as a table column is a line break still",
     "a <u><br style=\"display:table-column\"><span>b</span></u>", "a\nb"},
    {"blockified table column",
     "a<div style=\"float:left;display:table-column\">col</div>b<div style=\"display:flex\"><i "
     "style=\"display:table-column\">c2</i></div>",
     "a\ncol\nb\nc2"},
    {"collapsed space after a preserved line break",
     "<span style=\"white-space:pre-wrap\">a\n</span> <b>b</b>|<span "
     "style=\"white-space:pre-wrap\">c\n</span><span style=\"visibility:hidden\">h</span> d",
     "a\nb|c\n d"},
    {"segment break after preserved spaces that follow a preserved break",
     "<span style=\"white-space:pre-wrap\">a\n </span>\nb|<span "
     "style=\"white-space:pre-wrap\">c </span>\nd|<span style=\"white-space:pre-wrap\">e\n "
     "</span> f",
     "a\n b|c  d|e\n  f"},
    {"a segment break after preserved spaces stays where those spaces do not wrap",
     "<span style=\"white-space:pre\">a\n </span>\nb|<span "
     "style=\"white-space:pre;text-wrap-mode:wrap\">a\n </span>\nb|<span "
     "style=\"white-space:pre-wrap;text-wrap-mode:nowrap\">a\n </span>\nb|<span "
     "style=\"white-space:pre-wrap\"><i style=\"text-wrap-mode:nowrap\">a\n </i></span>\nb|<span "
     "style=\"white-space:pre\">a\n </span><i style=\"white-space:pre-wrap\"><i "
     "style=\"white-space:normal\">\nb</i></i>|<span style=\"white-space:pre-wrap\">a\n "
     "</span><i style=\"white-space:nowrap\">\nb</i>|<span "
     "style=\"white-space:pre-wrap;text-wrap-mode:inherit\">a\n </span>\nb|<span "
     "style=\"text-wrap-mode:nowrap\"><i style=\"white-space-collapse:preserve\">a\n "
     "</i></span>\nb|<nobr><span style=\"white-space-collapse:preserve\">a\n </span></nobr>\nb",
     "a\n  b|a\n b|a\n  b|a\n  b|a\n  b|a\n b|a\n b|a\n  b|a\n  b"},
    {"an absolutely positioned flex or grid child leaves no line open",
     "<div style=\"display:flex\">a <i style=\"position:absolute\">x</i> b</div>|<div "
     "style=\"display:grid\">a <b>c</b><i style=\"position:absolute;display:inline\">x</i>b</div>|"
     "<div>a <i style=\"position:absolute\">x</i> b</div>",
     "a\nx\nb\n|\na\nc\nx\nb\n|\na \nx\nb"},
    {"an isolate keeps a segment break apart from the preserved spaces on its other side",
     "<div style=\"display:inline;white-space:pre-wrap\">a\n </div>\nb|<pre style=\"display:inline\" "
     "wrap>a\n </pre>\nb|<span dir=\"ltr\" style=\"white-space:pre-wrap\">a\n </span>\nb|<span "
     "style=\"unicode-bidi:embed;white-space:pre-wrap\">a\n </span>\nb|<div "
     "style=\"display:inline;unicode-bidi:normal;white-space:pre-wrap\">a\n </div>\nb|<span "
     "style=\"white-space:pre-wrap\">a\n </span>\n<div style=\"display:inline\"> b</div>|<span "
     "style=\"white-space:pre-wrap\">a\n </span>\n<div style=\"display:inline\">b</div>|<div "
     "style=\"display:inline\"><span style=\"white-space:pre-wrap\">a\n </span>\n</div>b|<span "
     "style=\"white-space:pre-wrap\">a\n </span><div style=\"display:inline\"></div>\nb|<i "
     "style=\"unicode-bidi:isolate\"><b style=\"unicode-bidi:inherit;white-space:pre-wrap\">a\n "
     "</b>\nb</i>|<span style=\"white-space:pre-wrap\">a\n<div style=\"display:inline\"> "
     "</div></span>\nb",
     "a\n  b|a\n  b|a\n  b|a\n  b|a\n b|a\n  b|a\n b|a\n b|a\n  b|a\n  b|a\n  b"},
    {"an li outside a list has its marker in its first line (quirks mode)",
     "<li style=\"white-space:pre-wrap\"><b style=\"white-space:normal\">  x</b></li>|<li><b>  "
     "x</b></li>|<ol><li style=\"white-space:pre\"><b style=\"white-space:normal\">  x</b></li></ol>"
     "|<li style=\"white-space:break-spaces;float:left\"><b style=\"white-space:pre-line\">  "
     "x</b></li>|<li style=\"white-space:pre-wrap;display:block\"><b style=\"white-space:normal\">  "
     "x</b></li>|<div style=\"display:list-item;white-space:pre-wrap\"><b "
     "style=\"white-space:normal\">  x</b></div>|<li style=\"white-space:pre-wrap;visibility:hidden\">"
     "<b style=\"white-space:normal;visibility:visible\">  x</b></li>|<li "
     "style=\"white-space:pre-wrap\"><div style=\"white-space:normal\">  x</div></li>",
     " x\n|\nx\n|\nx\n|\n x\n|\nx\n|\nx\n| x|\nx"},
    {"an inline list item has its marker in its first line",
     "<ul><li style=\"display:inline list-item;white-space:pre-wrap\"><b "
     "style=\"white-space:normal\">  x</b></li></ul>|a <span style=\"display:inline "
     "list-item;white-space:pre\"><b style=\"white-space:normal\"> y</b></span>|<ul><li "
     "style=\"display:inline list-item\"><b>  z</b></li></ul>",
     " x\n|a  y|\nz"},
    {"ruby makes a block child inline", "a<ruby>x<div>b</div>c</ruby>d", "axbcd"},
    {"display ruby makes a block child inline", "a<span style=\"display:ruby\">x<div>b</div>c</span>d", "axbcd"},
    {"a floated ruby is block ruby", "a<span style=\"display:ruby;float:left\">x<div>b</div>c</span>d", "a\nxbc\nd"},
    {"block ruby", "a<span style=\"display:block ruby\">x<div>b</div>c</span>d", "a\nxbc\nd"},
    {"a p in ruby keeps its line breaks", "a<ruby>x<p>b</p>c</ruby>d", "ax\n\nb\n\ncd"},
    {"a flex child of ruby is inline-flex", "a<ruby>x<div style=\"display:flex\">b</div>c</ruby>d", "axbcd"},
    {"table cells in ruby", "a<ruby>x<div style=\"display:table-cell\">b</div><div style=\"display:table-cell\">e</div>c</ruby>d", "axb\tecd"},
    {"rt", "a<ruby>x<rt>b</rt>c</ruby>d", "axbcd"},
    {"ruby displayed as a block", "a<ruby style=\"display:block\">x<div>b</div>c</ruby>d", "a\nx\nb\nc\nd"},
    {"a float in ruby does not float", "a<ruby>x<div style=\"float:left\">b</div>c</ruby>d", "axbcd"},
    {"ruby reaches through contents", "a<ruby>x<div style=\"display:contents\"><div>b</div></div>c</ruby>d", "axbcd"},
    {"an li in ruby is inline", "a<ruby>x<li>b</li>c</ruby>d", "axbcd"},
    {"spaces around an inlinified block", "a<ruby>x <div> b </div> c</ruby>d", "ax b cd"},
    {"anonymous rows straight in a table",
     "<div style=\"display:table\"><b style=\"display:table-cell\">a</b> x <b "
     "style=\"display:table-cell\">b</b></div><div style=\"display:table\"><b "
     "style=\"display:table-cell\">a</b><b style=\"display:table-cell\">c</b><i "
     "style=\"display:table-row\">r</i><b style=\"display:table-cell\">d</b></div>",
     "a\txb\na\tcr\nd"},
    {"rows past a column and through contents",
     "<span><i style=\"display:table-row\">r</i><i style=\"display:table-column\">c</i><i "
     "style=\"display:contents\"><i style=\"display:table-row\">s</i></i></span>",
     "r\n\ns"},
    {"a block-level generated box ends the line without a line break",
     "<b after='content:\"x\";display:block'>one</b> two|<b before='content:\"x\";display:block'>"
     "three</b> <i before='content:\"x\";display:block'> four</i>|a <b "
     "after='content:\"x\";display:block;visibility:hidden'>b</b> c",
     "onetwo|threefour|a bc"},
    {"generated boxes that leave the line as it is",
     "<b after='content:\"x\";display:inline-block'>a</b> b|<b "
     "after='content:\"x\";display:block;float:left'>c</b> d|<b "
     "after='content:\"x\";display:block;position:absolute'>e</b> f|<b "
     "after='content:none;display:block'>g</b> h|<b after='display:block'>i</b> j|<b "
     "after='content:\"x\";display:none'>k</b> l",
     "a b|c d|e f|g h|i j|k l"},
};

// The counterpart of MatchesTheBrowser for kStyledCases: same wrapper and same comparison, but
// parsed through parseStyled, so that the style, before and after attributes in the markup take
// effect.
TEST(InnerText, HonoursThePagesOwnStyle) {
  for (const Case& c : kStyledCases) {
    // The wrapper itself has no style attributes, so whatever a case declares acts within a cell
    // with its built-in display and white space.
    const std::string page =
        std::string("<html><body><table><tr><td id=\"c\">") + c.cellHtml + "</td></tr></table>";
    // A new document for every case, so no style or text that was worked out for one case can
    // reach the next.
    const auto doc = parseStyled(page);
    // Stops the whole test, unlike the comparison below, since there would be no document to read
    // from.
    ASSERT_NE(doc, nullptr);
    // Reads the element alone, not through HtmlRow; StyleOfTheCellItself compares the two ways of
    // reading.
    EXPECT_EQ(doc->elementById("c").innerText(), c.expected) << c.what;
  }
}

// The root element is a block whatever its display: a cell that inherits its display through
// every ancestor is a block, its line ends dropped (Chromium's text).
TEST(InnerText, DisplayInheritedFromTheRootIsABlocks) {
  // Three values that would each keep the root from being a plain block if they were taken
  // literally. The expected text is the same for all of them, so the loop shows that the declared
  // value makes no difference to what is inherited.
  for (const char* root : {"inline", "contents", "inline-table"}) {
    // Goes on every element from the body down to the cells. One element left out would break the
    // chain, since the cell would then inherit that element's own built-in display and not what
    // the root ended up with.
    const std::string inherit = " style=\"display:inherit\"";
    // The tbody is written out because the parser would otherwise add one by itself, without a
    // style attribute, and the inheritance would stop there. The second cell matters too: were the
    // cells inline, the line would go on into "x" and the line feed at the end of the first cell
    // would be kept as a space.
    const std::string page = "<html style=\"display:" + std::string(root) + "\"><body" + inherit +
                             "><table" + inherit + "><tbody" + inherit + "><tr" + inherit +
                             "><td id=\"c\"" + inherit + ">\tCd\tпривет\n</td><td" + inherit +
                             ">x</td></tr></tbody></table>";
    // parseStyled is needed for the inherit declarations to be seen, since they stand in style
    // attributes that StyleAttributes reads.
    const auto doc = parseStyled(page);
    ASSERT_NE(doc, nullptr);
    // From "\tCd\tпривет\n" the tab at the start and the line feed at the end are dropped, as they
    // touch the ends of a block's line, and the tab in the middle collapses to one space. The
    // root's display is printed to tell the three rounds apart.
    EXPECT_EQ(doc->elementById("c").innerText(), "Cd привет") << root;
  }
}

// The cell's own style (Chromium's texts again): a cell without a box gives its text content.
TEST(InnerText, StyleOfTheCellItself) {
  // The markup is fixed and the declarations on the cell vary. For "hidden" the letters a and b
  // inherit the hidden visibility while v sets its own and remains. For "none" the raw " a bv "
  // comes back, without a line break around the div, and "pre" keeps the outer blanks but still
  // gives the div its own line.
  const Case cases[] = {
      {"hidden", "visibility:hidden", "v"},
      {"contents", "display:contents", "a\nb\nv"},
      {"none", "display:none", " a bv "},
      {"block", "display:block", "a\nb\nv"},
      {"inline", "display:inline", "a\nb\nv"},
      {"float", "float:left", "a\nb\nv"},
      {"uppercase", "text-transform:uppercase", "A\nB\nV"},
      {"pre", "white-space:pre", " a \nb\nv "},
  };
  // In this loop cellHtml holds declarations for the cell's style attribute, not markup.
  for (const Case& c : cases) {
    // The visibility on the b element makes a difference in the "hidden" case alone; in the others
    // it repeats what would be inherited. The blanks after "<td>" and before "</td>" show whether
    // the ends of the line were trimmed.
    const auto doc = parseStyled(std::string("<table><tr id=r><td id=c style=\"") + c.cellHtml +
                                 "\"> a <div>b</div><b style=\"visibility:visible\">v</b> </td>"
                                 "</tr></table>");
    // Ends the test on a failed parse, because both lookups below go through doc.
    ASSERT_NE(doc, nullptr);
    // First reading: the cell as an element by itself.
    EXPECT_EQ(doc->elementById("c").innerText(), c.expected) << c.what;
    // Second reading: the same cell by its index in the row. HtmlRow::cellText must agree with
    // innerText here, where the cell is the sole one in its row and no neighbour shares its line.
    EXPECT_EQ(HtmlRow(doc->elementById("r")).cellText(0), c.expected) << c.what;
  }
}

// Cells displayed inline share one line (Chromium's texts): a space that collapses belongs
// to the cell where its run of white space starts, and stays when the line goes on.
TEST(InnerText, InlineCellsShareTheirLine) {
  // Four cells on one line, with white space on both sides of the first boundary: the first cell
  // ends in a space and the second begins with a line feed. They form one run, of which one space
  // may remain, so the test can see which cell gets it. The fourth cell keeps the line going after
  // "z".
  const auto doc = parseStyled(
      "<table><tr id=r><td style=\"display:inline\">\nab </td><td "
      "style=\"display:inline\">\nx\nstraße\n</td><td style=\"display:inline\">z</td><td "
      "style=\"display:inline\">нет</td></tr></table>");
  // The row below is built from a lookup in doc, so the test cannot go on without it.
  ASSERT_NE(doc, nullptr);
  // One row object serves all the reads that follow, so the results also must not depend on the
  // cells read before.
  const HtmlRow row(doc->elementById("r"));
  // The line feed before "ab" stands at the start of the line and is dropped. The space after it
  // opens the run that goes on into the next cell, so it is kept and counted here.
  EXPECT_EQ(row.cellText(0), "ab ");
  // The leading line feed belongs to the run that began in the previous cell and adds nothing. The
  // one between the words becomes a space, and the last one stays as a space because "z" follows
  // on the same line.
  EXPECT_EQ(row.cellText(1), "x straße ");
  // No white space touches this cell from inside, and the space before it has already gone to its
  // neighbour.
  EXPECT_EQ(row.cellText(2), "z");

  // Rows and tables inline too: the line runs on from row to row.
  const std::string in = " style=\"display:inline\"";
  // The inline style is on the table, the tbody and the rows as well as on the cells, so nothing
  // between "a" and the end of the second row starts a new line. The tbody is written out so that
  // it can carry the style; one added by the parser would not.
  const auto all = parseStyled("<table" + in + "><tbody" + in + "><tr id=r1" + in + "><td" + in +
                               ">a </td><td" + in + "> b</td><td" + in +
                               "><span style=\"position:absolute\">p </span>c</td><td" + in +
                               ">нет</td></tr><tr id=r2" + in + "><td" + in + ">d</td><td" + in +
                               ">e </td><td" + in + ">f</td><td" + in + ">нет</td></tr></table>");
  // Both rows come from this document, so a failed parse ends the test here.
  ASSERT_NE(all, nullptr);
  // Two rows of the same table, read one after the other: the second continues the line of the
  // first.
  const HtmlRow first(all->elementById("r1"));
  const HtmlRow second(all->elementById("r2"));
  // The run of two spaces between "a" and "b" starts in this cell, so this cell has the one that
  // remains.
  EXPECT_EQ(first.cellText(0), "a ");
  // Its leading space is the second of that run and collapses into the one before, across the cell
  // boundary.
  EXPECT_EQ(first.cellText(1), "b");
  // The absolutely positioned span is a block of its own: the space after "p" is trimmed at its
  // end, and a line break sets it apart from "c". The blank does not go over to the text that
  // follows.
  EXPECT_EQ(first.cellText(2), "p\nc");
  // The row above ends in a word without a space after it, so nothing is left over at the start of
  // this row.
  EXPECT_EQ(second.cellText(0), "d");
  // Followed by "f" on the same line, so the space is kept, as for "a " in the first row.
  EXPECT_EQ(second.cellText(1), "e ");

  // A space the line keeps stands before a float that came after it.
  const auto floats = parseStyled("<table><tr id=r" + in + "><td" + in +
                                  "><span> straße  <span style=\"float:right\"> o'neil x  "
                                  "</span></span></td><td" + in + ">next</td></tr></table>");
  // The lookup below needs the document, hence ASSERT.
  ASSERT_NE(floats, nullptr);
  // The space before "straße" starts the line and is dropped. The two after it collapse to one,
  // which stays because "next" carries the line on, and it is written before the line break of the
  // float. Inside the float the outer blanks are trimmed and the single space between "o'neil" and
  // "x" remains.
  EXPECT_EQ(HtmlRow(floats->elementById("r")).cellText(0), "straße \no'neil x");

  // So do cells without a box of their own.
  const std::string none = " style=\"display:contents\"";
  // With display:contents the cells have no box, so their texts flow straight into whatever
  // encloses them. The texts repeat the "a " and " b" pair from above to show that the space is
  // shared out by the same rule.
  const auto contents = parseStyled("<table><tr id=r><td" + none + ">a </td><td" + none +
                                    "> b</td><td" + none + ">c</td><td" + none +
                                    ">нет</td></tr></table>");
  // As above, a failed parse leaves nothing to look up.
  ASSERT_NE(contents, nullptr);
  // HtmlRow has to find the cells by their place in the markup, since here they have no boxes to
  // go by.
  const HtmlRow third(contents->elementById("r"));
  // Keeps the space, as the run begins here and "b" follows on the line.
  EXPECT_EQ(third.cellText(0), "a ");
  // Without its leading space, which the cell before has already accounted for.
  EXPECT_EQ(third.cellText(1), "b");
}

// Uses a real style element and HtmlDocument::parse without a factory, so the page's own selectors
// supply the display. The parser puts that style element in the head, outside the reach of "body
// *". The table parts match the rule, including the tbody that the parser adds, so the spans and
// the three rows make up one line.
TEST(InnerText, AnInlineCellReadsItsLineHoweverLong) {
  // Thousands of nodes before the cells in one line, and a line that runs on across rows: a
  // space at a row's end is the cell's when the next row goes on, and one at a row's start is
  // the cell's after a word (as Chromium reads them).
  std::string page = "<style>body, body * { display: inline }</style>";
  // 1500 rounds put 3000 nodes side by side in the body before the table, a span and a text node
  // each time. What stands in a cell depends on the line before it, so the reader has to cope with
  // a long run-up.
  for (int i = 0; i < 1500; ++i) {
    // The space after the span lies outside it, as a text node of its own, and collapses in the
    // line like the spaces in the cells.
    page += "<span>ф</span> ";
  }
  // The spaces are placed so that each row boundary poses a different question: "b " against " c"
  // has one on both sides, while "d" against " e" has one only after the boundary.
  page +=
      "<table><tr id=r1><td>a</td><td>b </td></tr><tr id=r2><td> c</td><td>d</td></tr>"
      "<tr id=r3><td> e</td><td>f</td></tr></table>";
  // Parsing without a factory is what lets the style element count; StyleAttributes looks at
  // attributes alone and would leave the table a table.
  const auto doc = HtmlDocument::parse(page);
  ASSERT_NE(doc, nullptr);
  // Three rows of one table, each read on its own although their texts depend on one another
  // across the row ends.
  const HtmlRow first(doc->elementById("r1"));
  const HtmlRow second(doc->elementById("r2"));
  const HtmlRow third(doc->elementById("r3"));
  // The run between "b" and "c" starts here, at the end of the row, and the line goes on in the
  // next row, so the space stays.
  EXPECT_EQ(first.cellText(1), "b ");
  // The leading space is the rest of the run that began in the row above, so it is not given a
  // second time.
  EXPECT_EQ(second.cellText(0), "c");
  // The cell before ends in "d" without a space, so the run starts in this cell and the space is
  // its own. Dropping it as white space at the start of a row would join "d" and "e".
  EXPECT_EQ(third.cellText(0), " e");
  // The end of the line and of the page, with no white space to share out.
  EXPECT_EQ(third.cellText(1), "f");
  // The same read for the element alone.
  EXPECT_EQ(doc->elementById("r1").innerText(), "ab ");
}

// Other tests in this file read cells; this one calls innerText on the elements around them, which
// then have to supply the separators between cells and rows.
TEST(InnerText, OfATableAndOfARow) {
  // The first cell has blanks around "a", to show that each cell is trimmed before the separators
  // go in.
  const auto doc = HtmlDocument::parse(
      "<table id=t><tr id=r><td> a </td><td>b</td></tr><tr><td>c</td></tr></table>");
  ASSERT_NE(doc, nullptr);
  // A tab stands between the cells of a row and a line feed between rows. Neither is added after
  // the last one, so the text ends in "c".
  EXPECT_EQ(doc->elementById("t").innerText(), "a\tb\nc");
  // The same row read alone gives its part of the table's text, without the line feed that
  // separated it from the next row.
  EXPECT_EQ(doc->elementById("r").innerText(), "a\tb");
}

// A deep page must not exhaust the call stack: the text is read on a thread with a small
// stack, which a walk that recurses per element would overflow.
TEST(InnerText, DeeplyNestedMarkupOnASmallStack) {
  // The cell holds one chain of nested spans, which makes the tree as deep as it can get for the
  // amount of markup.
  std::string page = "<table><tr><td id=c>";
  // None of the spans is closed: the parser closes them at the end of the input, and the page
  // stays short. 4000 levels are far more than the small stack below can hold as recursive calls.
  for (int i = 0; i < 4000; ++i) {
    page += "<span>";
  }
  // The text sits at the very bottom, so the walk has to go down through all the spans and come
  // back up to finish the line. The blanks show that the ends are still trimmed at that depth.
  page += " x ";
  // The page is parsed on the test's own thread with its usual stack; just the reading of the text
  // is put under the limit.
  const auto doc = HtmlDocument::parse(page);
  ASSERT_NE(doc, nullptr);
  // A pthread entry function takes and returns one pointer, so the input and the result travel
  // together in this struct.
  struct Job {
    // Filled in before the thread starts. It refers to the document, which the test keeps in doc
    // until after the join.
    HtmlElement cell;
    // Written by the thread and read by the test once the thread has been joined, so no lock is
    // needed.
    std::string text;
  } job{doc->elementById("c"), {}};
  // Plain pthreads are used because std::thread offers no way to choose the stack size.
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // 128 * 1024 is 131072 bytes, which over 4000 nested spans comes to about 32 bytes a level. A
  // call frame for each element would not fit in that, so a recursive walk would crash here.
  // Raising the size or lowering the depth would weaken the test.
  pthread_attr_setstacksize(&attr, 128 * 1024);
  pthread_t thread;
  // A return of 0 means that the thread was started. ASSERT is needed because joining a thread
  // that was never created is undefined.
  ASSERT_EQ(pthread_create(
                &thread, &attr,
                [](void* arg) -> void* {
                  // The lambda captures nothing, as it must to convert to the function pointer
                  // that pthread_create takes, so the job comes in through arg.
                  auto* j = static_cast<Job*>(arg);
                  // The one call under test. An overflow would end the whole process here and not
                  // appear as a failed comparison.
                  j->text = j->cell.innerText();
                  // The result is in the job already, so the thread has nothing to return.
                  return nullptr;
                },
                &job),
            0);
  // Waits until the thread is done before job.text is read and before job and doc go out of scope,
  // since the thread works on both. The join also makes its write visible to this thread.
  pthread_join(thread, nullptr);
  // The attributes were needed just for creating the thread; they are released on the normal path,
  // after the join.
  pthread_attr_destroy(&attr);
  // Compared on the test's own thread. The blanks on both sides of "x" are gone, as at the ends of
  // an ordinary cell.
  EXPECT_EQ(job.text, "x");
}

}  // namespace
}  // namespace varnel
