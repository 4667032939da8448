// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <gumbo.h>

#include <string>
#include <string_view>
#include <vector>

#include "page/css/selectors.h"
#include "page/css/tokenizer.h"
#include "page/gumbo_tree.h"

namespace varnel::css {
namespace {

// Owns one parsed page for the length of a test. Gumbo's nodes point back into the source text, so
// the buffer passed as `html` must outlive the object: DeepPagesAndPathologicalSelectors keeps its
// `page` string declared before the Document, and the other tests pass literals.
class Document {
 public:
  explicit Document(std::string_view html)
      : output_(gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size())) {}
  // The tree is freed with the same options it was parsed with, because the options carry the
  // allocator. Nodes taken from root() dangle after this, so a matcher built on them must not be
  // used past the Document.
  ~Document() { gumbo_destroy_output(&kGumboDefaultOptions, output_); }
  // A copy would hold the same raw output pointer and the second destructor would free the tree
  // again. Declaring these also leaves the class without a move.
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  // Gives the document node, not the html element. It is all the matcher gets of the page, so
  // whatever depends on the doctype, such as the quirks mode, has to be found from here.
  const GumboNode* root() const { return output_->document; }

 private:
  GumboOutput* output_;
};

// Tokenizes and parses in one step. A null `parent` means the selector stands outside a nested
// rule, and a non-null one is the list that "&" refers to. One bad selector loses the whole list
// ("div p, :bogus" gives nullopt), except inside forgiving functions such as :is().
std::optional<SelectorList> parse(std::string_view text, const SelectorLimits& limits = {},
                                  const SelectorList* parent = nullptr) {
  // The tokens live only until this function returns, while the list is matched afterwards, so a
  // SelectorList must not keep references into them.
  const std::vector<Token> tokens = tokenize(text);
  return parseSelectorList(tokens, limits, parent);
}

// The ids of the elements that the list matches, in tree order, or "invalid". A selector
// with a pseudo-element matches no element, as in querySelectorAll.
std::string matchingIds(const Document& doc, const std::optional<SelectorList>& list) {
  // Keeps a refused list apart from a valid one that matches nothing: ":unknown" gives "invalid",
  // while ":hover" parses and gives an empty string. Many cases turn on just this difference.
  if (!list) {
    return "invalid";
  }
  // One matcher serves the whole walk, so answers it keeps for one element are there when the next
  // is asked. The expected ids therefore also catch a kept answer that is given to the wrong
  // element.
  SelectorMatcher matcher(doc.root());
  std::string out;
  gumbo_tree::walk(doc.root(), [&](const GumboNode* node) {
    if (!gumbo_tree::isElement(node)) {
      return false;
    }
    // An element without an id is never tried as the subject and never reported. It still counts
    // as an ancestor or sibling, which is how the unnamed wrappers of the deep page take part.
    const GumboAttribute* id = gumbo_get_attribute(&node->v.element.attributes, "id");
    // Stops at the first selector that matches, so an id is written once however many selectors of
    // the list match its element: "p, #p1" would give "p1 p2 p3", with p1 not repeated.
    for (const ComplexSelector& s : *list) {
      if (id != nullptr && !s.hasPseudoElement() && matcher.matches(s, node)) {
        out += out.empty() ? "" : " ";
        out += id->value;
        break;
      }
    }
    return true;
  });
  return out;
}

// The form for selectors outside any nested rule, under the default limits. Tests that need a
// parent call parse() themselves and pass the result to the other overload.
std::string matchingIds(const Document& doc, std::string_view selector) {
  return matchingIds(doc, parse(selector));
}

// Every family of selectors over one page; the ids are what Chromium's querySelectorAll
// gives for the same page.
constexpr std::string_view kPage = R"(<!DOCTYPE html>
<html id=html lang=en>
<head id=head><title id=title>t</title></head>
<body id=body>
<div id=d1 class="a b" title="hello world" data-x="en-US" data-e="">
<p id=p1 class="A c">one</p>
<p id=p2></p>
<span id=s1 lang=fr-CA>x<em id=em1>y</em></span>
<!-- c -->
<p id=p3 dir=rtl><b id=b1></b><i id=i1 lang=""></i><i id=i2 lang="i-klingon"></i></p>
</div>
<div id=d2 lang="de-Latn-DE">
<ul id=ul><li id=li1 class=item>1</li><li id=li2 class="item odd">2</li><li id=li3 class=item>3</li><li id=li4>4</li><li id=li5 class=item>5</li></ul>
<a id=a1 href="x.htm" type="TEXT/html" rel="Next Prev">l</a><a id=a2 name=x>no href</a><area id=ar href="">
</div>
<form id=f>
<fieldset id=fs disabled><legend id=lg><input id=in1></legend><input id=in2 type=checkbox checked><fieldset id=fs2><button id=bt></button></fieldset><legend id=lg2><input id=in4></legend></fieldset>
<input id=r1 type=radio name=g checked><input id=r2 type=RADIO name=g checked><input id=r3 type=radio checked><input id=in3 required readonly>
<select id=sel><option id=o1>a</option><option id=o2 disabled>b</option></select>
<select id=sel2><option id=o3 disabled>a</option><optgroup id=og disabled><option id=o4 selected>b</option></optgroup><option id=o5 selected>c</option></select>
<select id=sel3 multiple><option id=o6>a</option><option id=o7 selected>b</option></select>
<select id=sel4><option id=o8 disabled>a</option><option id=o9>b</option></select>
<textarea id=ta placeholder=write></textarea><input id=in5 placeholder=name value=""><input id=in6 placeholder=name value=v>
</form>
<div id=ce contenteditable><span id=ces></span><span id=cef contenteditable=false></span></div>
<x-foo id=xf></x-foo><font-face id=ff></font-face><Foo-Bar id=fb></Foo-Bar>
<svg id=svg xml:lang=ja><text id=t>x</text><a id=sa xlink:href="#">y</a></svg>
</body></html>)";

// `ids` is compared as one string, so the order of the ids counts as well as the set: they must
// stand in tree order with single spaces, whatever order the selectors of a list are written in.
struct Case {
  std::string_view selector;
  std::string_view ids;
};

// The table checks what is refused as closely as what matches. In ":is(::before, li.odd, :bogus)"
// the bad entries are dropped and li2 remains, but ":not(p, :bogus)" is refused whole. An opening
// bracket left unclosed at the end of the text counts as closed, so ":is(p" and "[title" match as
// if complete.
TEST(CssSelectors, MatchAsChromium) {
  // Much of the page is there for states that depend on other elements. r1 and r2 share a radio
  // group, so the later r2 is the one :checked, though :default takes both from their attributes.
  // sel has nothing selected and falls to o1; sel4 skips its disabled o8 for o9. in1 stays enabled
  // inside the disabled fieldset because it is in the first legend, while in4, in the second, is
  // disabled. The empty lang on i1 stops the "en" it would otherwise inherit.
  const Document doc(kPage);
  // Worked cases: "-n+2" gives 2 and 1 for n = 0 and 1, then falls below 1, so li1 and li2 match;
  // "3n-0" gives 3, 6 and so on, so of the five items li3 alone matches. "*>*>*>*>*>*>b" needs
  // seven elements in a line, but b1 is only the fifth, after html, body, d1 and p3, so nothing
  // matches.
  const Case cases[] = {
      {"p", "p1 p2 p3"},
      {"P", "p1 p2 p3"},
      {"*|p", "p1 p2 p3"},
      {"|p", ""},
      {"svg", "svg"},
      {"text", "t"},
      {"x-foo", "xf"},
      {"foo-bar", "fb"},
      {"body > *", "d1 d2 f ce xf ff fb svg"},
      {".a", "d1"},
      {".A", "p1"},
      {".a.b", "d1"},
      {"#p1", "p1"},
      {"#P1", ""},
      {"p.a", ""},
      {"#d1.a.b", "d1"},
      {"[title]", "d1"},
      {"[title='hello world']", "d1"},
      {"[title~=world]", "d1"},
      {"[title~='hello world']", ""},
      {"[data-x|=en]", "d1"},
      {"[data-x^=en]", "d1"},
      {"[data-x$=US]", "d1"},
      {"[data-x$=us]", ""},
      {"[data-x$=us i]", "d1"},
      {"[data-x*='-']", "d1"},
      {"[data-e]", "d1"},
      {"[data-e='']", "d1"},
      {"[data-e^='']", ""},
      {"[data-e~='']", ""},
      {"[type='text/html']", "a1"},
      {"[type='text/html' s]", "invalid"},
      {"[type='text/html' S]", "invalid"},
      {"[rel~=next]", "a1"},
      {"[lang|=fr]", "s1"},
      {"[LANG]", "html s1 i1 i2 d2"},
      {"[*|lang]", "html s1 i1 i2 d2 svg"},
      {"[|lang]", "html s1 i1 i2 d2"},
      {"[xml\\:lang]", ""},
      {"[*|href]", "a1 ar sa"},
      {"[href]", "a1 ar"},
      {"[id=a1 i]", "a1"},
      {"[id='A1']", ""},
      {"[name=\"g\" i]", "r1 r2"},
      {"div p", "p1 p2 p3"},
      {"div > p", "p1 p2 p3"},
      {"p + p", "p2"},
      {"p ~ p", "p2 p3"},
      {"#p1 ~ *", "p2 s1 p3"},
      {"#p1 + *", "p2"},
      {"ul li + li", "li2 li3 li4 li5"},
      {"body > div p > b", "b1"},
      {"html p", "p1 p2 p3"},
      {"div ~ form input", "in1 in2 in4 r1 r2 r3 in3 in5 in6"},
      {"div  >  p  +  span", "s1"},
      {"*>*>*>*>*>*>b", ""},
      {":root", "html"},
      {"li:first-child", "li1"},
      {"li:last-child", "li5"},
      {":only-child", "html title em1 in1 bt in4 o4"},
      {":empty", "p2 b1 i1 i2 ar in1 in2 bt in4 r1 r2 r3 in3 ta in5 in6 ces cef xf ff fb"},
      {"li:nth-child(2n+1)", "li1 li3 li5"},
      {"li:nth-child(odd)", "li1 li3 li5"},
      {"li:nth-child(EVEN)", "li2 li4"},
      {"li:nth-child(-n+2)", "li1 li2"},
      {"li:nth-child(3)", "li3"},
      {"li:nth-child(n+4)", "li4 li5"},
      {"li:nth-child( 2n - 1 )", "li1 li3 li5"},
      {"li:nth-child(2n + 1)", "li1 li3 li5"},
      {"li:nth-child(2n- 1)", "li1 li3 li5"},
      {"li:nth-child(-2n+5)", "li1 li3 li5"},
      {"li:nth-child(0n+2)", "li2"},
      {"li:nth-child(+n)", "li1 li2 li3 li4 li5"},
      {"li:nth-child(-n+ 3)", "li1 li2 li3"},
      {"li:nth-child(n-2)", "li1 li2 li3 li4 li5"},
      {"li:nth-child(-n-2)", ""},
      {"li:nth-child(-0n+3)", "li3"},
      {"li:nth-last-child(2)", "li4"},
      {"li:nth-child(2 of .item)", "li2"},
      {"li:nth-last-child(1 of .item)", "li5"},
      {":nth-child(2n of .item, #li4)", "li2 li4"},
      {"p:nth-of-type(2)", "p2"},
      {"p:first-of-type", "p1"},
      {"p:last-of-type", "p3"},
      {"span:only-of-type", "s1"},
      {"input:nth-last-of-type(2)", "in5"},
      {"i:last-of-type", "i2"},
      {":only-of-type",
       "html head title body s1 em1 b1 ul ar f fs in1 in2 fs2 bt in4 og o4 ta xf ff fb svg t sa"},
      {"li:nth-last-of-type(odd)", "li1 li3 li5"},
      {":not(p)",
       "html head title body d1 s1 em1 b1 i1 i2 d2 ul li1 li2 li3 li4 li5 a1 a2 ar f fs lg in1 in2 "
       "fs2 bt lg2 in4 r1 r2 r3 in3 sel o1 o2 sel2 o3 og o4 o5 sel3 o6 o7 sel4 o8 o9 ta in5 in6 ce "
       "ces cef xf ff fb svg t sa"},
      {"p:not(.a, #p2)", "p1 p3"},
      {"li:is(.odd, #li4)", "li2 li4"},
      {"li:where(#li1)", "li1"},
      {":is(p, span) > :is(em, b)", "em1 b1"},
      {"li:is(:hover, .odd)", "li2"},
      {":is(::before, li.odd, :bogus)", "li2"},
      {"li:is()", ""},
      {":not(:not(li))", "li1 li2 li3 li4 li5"},
      {":not(:is(*))", ""},
      {"div:has(p)", "d1"},
      {"div:has(> ul)", "d2"},
      {"p:has(+ p)", "p1"},
      {"p:has(~ span)", "p1 p2"},
      {"li:has(+ li + #li3)", "li1"},
      {"div:has(ul li.odd)", "d2"},
      {":has(> b, > em)", "s1 p3"},
      {"body > :has(li:nth-child(5))", "d2"},
      {"div:has(#p2) p", "p1 p2 p3"},
      {":has(~ form)", "d1 d2"},
      {":has(+ svg) ~ *", "svg"},
      {"li:has(~ #li5)", "li1 li2 li3 li4"},
      {":lang(en)",
       "html head title body d1 p1 p2 p3 b1 f fs lg in1 in2 fs2 bt lg2 in4 r1 r2 r3 in3 sel o1 o2 "
       "sel2 o3 og o4 o5 sel3 o6 o7 sel4 o8 o9 ta in5 in6 ce ces cef xf ff fb"},
      {"p:lang(en)", "p1 p2 p3"},
      {":lang(fr)", "s1 em1"},
      {":lang(fr-CA)", "s1 em1"},
      {"span:lang(\"*-CA\")", "invalid"},
      {":lang(de-DE)", ""},
      {":lang(de-Latn)", "d2 ul li1 li2 li3 li4 li5 a1 a2 ar"},
      {":lang(ja)", "svg t sa"},
      {":lang(i)", "i2"},
      {"i:lang(en)", ""},
      {":lang(en, fr)", "invalid"},
      {":lang(\\*-Latn)", ""},
      {":lang(\"\")", "invalid"},
      {":checked", "in2 r2 r3 o1 o5 o7 o9"},
      {":disabled", "fs in2 fs2 bt in4 o2 o3 og o4 o8"},
      {":enabled", "in1 r1 r2 r3 in3 sel o1 sel2 o5 sel3 o6 o7 sel4 o9 ta in5 in6"},
      {":required", "in3"},
      {":optional", "in1 in2 bt in4 r1 r2 r3 sel sel2 sel3 sel4 ta in5 in6"},
      {":read-write", "in1 ta in5 in6 ce ces"},
      {"input:read-only", "in2 in4 r1 r2 r3 in3"},
      {":placeholder-shown", "ta in5"},
      {":link", "a1 ar sa"},
      {":any-link", "a1 ar sa"},
      {":not(:defined)", "xf fb"},
      {":dir(rtl)", "p3 b1 i1 i2"},
      {"b:dir(ltr)", ""},
      {":hover", ""},
      {":visited", ""},
      {":focus-within", ""},
      {":target", ""},
      {":active", ""},
      {"p::before", ""},
      {"p:before", ""},
      {"::before", ""},
      {":unknown", "invalid"},
      {"p:", "invalid"},
      {"p::after:hover", "invalid"},
      {"::before p", "invalid"},
      {"p >", "invalid"},
      {"> p", "invalid"},
      {"a|b", "invalid"},
      {"p..a", "invalid"},
      {"#1", "invalid"},
      {"[a=b c]", "invalid"},
      {"[a=]", "invalid"},
      {"[a~=b x]", "invalid"},
      {":not()", "invalid"},
      {":has()", "invalid"},
      {":has(:has(p))", "invalid"},
      {":has(:is(:has(p)))", ""},
      {":is(p", "p1 p2 p3"},
      {"p ,", "invalid"},
      {", p", "invalid"},
      {":nth-child(2n 1)", "invalid"},
      {":nth-child(n-)", "invalid"},
      {":nth-child(2 of)", "invalid"},
      {":nth-of-type(2 of p)", "invalid"},
      {"p|=a", "invalid"},
      {":lang()", "invalid"},
      {":nth-child(+ n)", "invalid"},
      {":nth-child(1.5)", "invalid"},
      {"div:has(::before)", "invalid"},
      {":not(::before)", "invalid"},
      {"p::before span", "invalid"},
      {"p::bogus", "invalid"},
      {"p::-webkit-scrollbar", ""},
      {"[a|=b]", ""},
      {"[*|a|=b]", ""},
      {"[x|a]", "invalid"},
      {":nth-child(n of :bogus)", "invalid"},
      {"p:not(:bogus)", "invalid"},
      {"div p, :bogus", "invalid"},
      {"li:nth-child(2n+1 of li)", "li1 li3 li5"},
      {"p || b", "invalid"},
      {":lang(\"fr\")", "invalid"},
      {":lang(FR)", "s1 em1"},
      {":lang(fr-ca)", "s1 em1"},
      {"[type='text/html' i]", "a1"},
      {"p::before:hover", "invalid"},
      {"p::marker", ""},
      {"p::part(x)", ""},
      {"p::slotted(x)", ""},
      {"::selection", ""},
      {"p::highlight(x)", ""},
      {":host", ""},
      {":host(p)", ""},
      {":host-context(p)", ""},
      {":is(:host)", ""},
      {":scope", "html"},
      {":scope > body", "body"},
      {":dir(foo)", ""},
      {":dir()", "invalid"},
      {":default", "in2 bt r1 r2 r3 o4 o5 o7"},
      {":indeterminate", ""},
      {":valid", "f fs in1 fs2 r1 r2 r3 sel sel2 sel3 sel4 ta in5 in6"},
      {":invalid", ""},
      {":in-range", ""},
      {":out-of-range", ""},
      {":-webkit-any(p)", "p1 p2 p3"},
      {":where()", ""},
      {":is(p, )", "p1 p2 p3"},
      {"&", "html"},
      {"& p", "p1 p2 p3"},
      {"p &", ""},
      {"[title=hello\\ world]", "d1"},
      {"[title=\"hello world\"i]", "d1"},
      {"li:nth-child(2N+1)", "li1 li3 li5"},
      {":nth-child(n+1 of)", "invalid"},
      {"li:nth-child( +3 )", "li3"},
      {":open", ""},
      {":closed", "invalid"},
      {":popover-open", ""},
      {":user-invalid", ""},
      {":autofill", ""},
      {":-webkit-autofill", ""},
      {":modal", ""},
      {":fullscreen", ""},
      {":picture-in-picture", ""},
      {":playing", "invalid"},
      {":paused", "invalid"},
      {":target-within", "invalid"},
      {":current", ""},
      {":blank", "invalid"},
      {":local-link", "invalid"},
      {":focus-visible", ""},
      {":state(x)", ""},
      {":has(> p, :bogus)", "invalid"},
      {":not(p, :bogus)", "invalid"},
      {":where(:bogus)", ""},
      {"::first-line", ""},
      {":first-letter", ""},
      {"p::after::marker", ""},
      {"::cue", ""},
      {"::backdrop", ""},
      {"::file-selector-button", ""},
      {"::placeholder", ""},
      {"::view-transition", ""},
      {"::spelling-error", ""},
      {"::target-text", ""},
      {"::grammar-error", ""},
      {"::search-text", ""},
      {"::details-content", ""},
      {"::picker(select)", ""},
      {"::scroll-marker", ""},
      {":nth-child(2 of p, :bogus)", "invalid"},
      {"p:is(::before)", ""},
      {"*|*",
       "html head title body d1 p1 p2 s1 em1 p3 b1 i1 i2 d2 ul li1 li2 li3 li4 li5 a1 a2 ar f fs "
       "lg in1 in2 fs2 bt lg2 in4 r1 r2 r3 in3 sel o1 o2 sel2 o3 og o4 o5 sel3 o6 o7 sel4 o8 o9 ta "
       "in5 in6 ce ces cef xf ff fb svg t sa"},
      {"|*", ""},
      {"ns|p", "invalid"},
      {"[|title]", "d1"},
      {":checked:not(option)", "in2 r2 r3"},
      {"body:has(:checked)", "body"},
      {":lang(fr):lang(fr-CA)", "s1 em1"},
      {"html:lang(EN)", "html"},
      {"p:nth-child(2 of)", "invalid"},
      {":nth-child(2n+1of li)", "invalid"},
      {":nth-child(2n+1 OF li)", "invalid"},
      {":nth-child(odd of li)", "li1 li3 li5"},
      {":nth-last-of-type(2n)", "p2 i1 d2 li2 li4 a1 lg r1 r3 sel o1 o3 sel3 o6 o8 in5 ces"},
      {":is(p):is(:hover)", ""},
      {"p:not()", "invalid"},
      {"p:where(", ""},
      {"[title", "d1"},
      {":nth-child(+ 2n)", "invalid"},
      {":nth-child(2n+ +1)", "invalid"},
      {":nth-child(- n)", "invalid"},
      {":nth-child(-n)", ""},
      {":nth-child(n - 1)",
       "html head title body d1 p1 p2 s1 em1 p3 b1 i1 i2 d2 ul li1 li2 li3 li4 li5 a1 a2 ar f fs "
       "lg in1 in2 fs2 bt lg2 in4 r1 r2 r3 in3 sel o1 o2 sel2 o3 og o4 o5 sel3 o6 o7 sel4 o8 o9 ta "
       "in5 in6 ce ces cef xf ff fb svg t sa"},
      {":nth-child(3n-0)", "s1 i2 li3 a2 f fs2 r2 sel o5 sel4 in6 ff"},
      {":nth-child(1n)",
       "html head title body d1 p1 p2 s1 em1 p3 b1 i1 i2 d2 ul li1 li2 li3 li4 li5 a1 a2 ar f fs "
       "lg in1 in2 fs2 bt lg2 in4 r1 r2 r3 in3 sel o1 o2 sel2 o3 og o4 o5 sel3 o6 o7 sel4 o8 o9 ta "
       "in5 in6 ce ces cef xf ff fb svg t sa"},
      {":nth-child(n)",
       "html head title body d1 p1 p2 s1 em1 p3 b1 i1 i2 d2 ul li1 li2 li3 li4 li5 a1 a2 ar f fs "
       "lg in1 in2 fs2 bt lg2 in4 r1 r2 r3 in3 sel o1 o2 sel2 o3 og o4 o5 sel3 o6 o7 sel4 o8 o9 ta "
       "in5 in6 ce ces cef xf ff fb svg t sa"},
      {":nth-child(+5)", "li5 in3 xf"},
      {":nth-child(-1n+3)",
       "html head title body d1 p1 p2 s1 em1 b1 i1 i2 d2 ul li1 li2 li3 a1 a2 f fs lg in1 in2 fs2 "
       "bt in4 r1 r2 o1 o2 o3 og o4 o5 o6 o7 o8 o9 ces cef t sa"},
      {":nth-child(- 1)", "invalid"},
      {":muted", "invalid"},
      {":volume-locked", "invalid"},
      {":seeking", "invalid"},
      {":buffering", "invalid"},
      {":stalled", "invalid"},
      {":xr-overlay", ""},
      {":-webkit-drag", ""},
      {":-internal-list-box", "invalid"},
      {":window-inactive", ""},
      {":horizontal", ""},
      {":enabled:disabled", ""},
      {":read-only:not(input)",
       "html head title body d1 p1 p2 s1 em1 p3 b1 i1 i2 d2 ul li1 li2 li3 li4 li5 a1 a2 ar f fs "
       "lg fs2 bt lg2 sel o1 o2 sel2 o3 og o4 o5 sel3 o6 o7 sel4 o8 o9 cef xf ff fb"},
      {":has(:hover)", ""},
      {":-webkit-full-screen", ""},
      {":-webkit-full-page-media", ""},
      {":defined",
       "html head title body d1 p1 p2 s1 em1 p3 b1 i1 i2 d2 ul li1 li2 li3 li4 li5 a1 a2 ar f fs "
       "lg in1 in2 fs2 bt lg2 in4 r1 r2 r3 in3 sel o1 o2 sel2 o3 og o4 o5 sel3 o6 o7 sel4 o8 o9 ta "
       "in5 in6 ce ces cef ff svg t sa"},
      {":target-current", ""},
      {":has-slotted", "invalid"},
      {":heading", "invalid"},
  };
  for (const Case& c : cases) {
    // The parse and the matcher are new for each case, so nothing kept for one selector can reach
    // another. The selector is added to the message because the loop goes on after a failure.
    EXPECT_EQ(matchingIds(doc, c.selector), c.ids) << c.selector;
  }
}

// Checks the three counts in the order ids, classes, types. Attribute selectors and pseudo-classes
// count as classes, pseudo-elements as types, which is why "p::before" is {0, 0, 2}.
TEST(CssSelectors, SpecificityAsSelectorsFour) {
  struct Row {
    std::string_view selector;
    Specificity specificity;
  };
  // A function with a list adds the most specific entry of that list, whichever one matches: ".foo
  // :is(.bar, #baz)" is .foo's {0, 1, 0} plus #baz's {1, 0, 0}. :nth-child() also counts as a
  // pseudo-class itself, so "li:nth-child(2 of .a, #b)" is {0, 0, 1} + {0, 1, 0} + {1, 0, 0} = {1,
  // 1, 1}. :where() adds nothing.
  const Row rows[] = {
      {"*", {0, 0, 0}},
      {"li", {0, 0, 1}},
      {"ul ol + li", {0, 0, 3}},
      {"h1 + *[rel=up]", {0, 1, 1}},
      {"ul ol li.red", {0, 1, 3}},
      {"li.red.level", {0, 2, 1}},
      {"#x34y", {1, 0, 0}},
      {"#s12:not(FOO)", {1, 0, 1}},
      {".foo :is(.bar, #baz)", {1, 1, 0}},
      {":where(#a, .b) p", {0, 0, 1}},
      {":not(.a, #b p)", {1, 0, 1}},
      {":has(> .a, #b)", {1, 0, 0}},
      {"li:nth-child(2)", {0, 1, 1}},
      {"li:nth-child(2 of .a, #b)", {1, 1, 1}},
      {"p::before", {0, 0, 2}},
      {"p:before", {0, 0, 2}},
      {"a:hover", {0, 1, 1}},
      {"*|p[a]", {0, 1, 1}},
      {":is()", {0, 0, 0}},
      {"& p", {0, 0, 1}},  // "&" outside a nested rule is :scope, with nothing of its own
  };
  for (const Row& row : rows) {
    const auto list = parse(row.selector);
    // Stops the test before front() is taken from a missing or empty list. The size must be one
    // because commas inside a function do not split the outer list.
    ASSERT_TRUE(list && list->size() == 1) << row.selector;
    const Specificity got = list->front().specificity();
    // Tying the counts compares all three at once, so a failure prints the full triple rather than
    // the first count that differs.
    EXPECT_EQ(std::tie(got.ids, got.classes, got.types),
              std::tie(row.specificity.ids, row.specificity.classes, row.specificity.types))
        << row.selector;
  }
}

// A key has to be something that an element must have to match, or a lookup by key would miss
// rules that apply. It therefore comes from the last compound alone: "#x :hover" has no key, since
// #x belongs to an ancestor.
TEST(CssSelectors, KeysForTheRuleIndex) {
  using Kind = ComplexSelector::KeyKind;
  struct Row {
    std::string_view selector;
    Kind kind;
    std::string_view key;
    bool pseudoElement;
  };
  // Within the last compound an id is taken before a class and a class before a tag, and the first
  // class wins: ".a.b" gives "a". A class inside :is() is not used, so "a:is(.b)" falls back to
  // its tag. Tags are lowered ("LI" to "li"), while classes keep their case. A pseudo-element
  // leaves its element's key in place and only sets the flag.
  const Row rows[] = {
      {"div.a#x", Kind::Id, "x", false},      {"div .a.b", Kind::Class, "a", false},
      {"ul > LI", Kind::Tag, "li", false},    {"*", Kind::None, "", false},
      {"#x :hover", Kind::None, "", false},   {"a:is(.b)", Kind::Tag, "a", false},
      {"[x]", Kind::None, "", false},         {"p::before", Kind::Tag, "p", true},
      {"p:after", Kind::Tag, "p", true},      {"p::after::marker", Kind::Tag, "p", true},
      {".Case", Kind::Class, "Case", false},
  };
  for (const Row& row : rows) {
    const auto list = parse(row.selector);
    ASSERT_TRUE(list && list->size() == 1) << row.selector;
    EXPECT_EQ(list->front().keyKind(), row.kind) << row.selector;
    EXPECT_EQ(list->front().key(), row.key) << row.selector;
    EXPECT_EQ(list->front().hasPseudoElement(), row.pseudoElement) << row.selector;
  }
}

// A selector without "&" is read as if "&" and a descendant combinator, or its own leading
// combinator, came first. One with "&" written anywhere in it is taken as it stands.
TEST(CssSelectors, NestedRulesAreRelativeToTheirParent) {
  const Document doc(kPage);
  // Picks out exactly d1, by its class, and s1, by its id; p1 has class "A", which is another
  // class in a standards-mode page. The cases can thus tell the two apart: "+ div" gives d2 by way
  // of d1, since s1 is followed by a p. The list is passed on by pointer, so it stays in scope
  // while the nested lists are used.
  const auto parent = parse(".a, #s1");
  ASSERT_TRUE(parent);
  const Case cases[] = {
      {"p", "p1 p2 p3"},           // "& p"
      {"> em", "em1"},             // "& > em"
      {"em", "em1"},               // a descendant of either
      {"& > span", "s1"},          //
      {"&.b", "d1"},               //
      {".b&", "d1"},               //
      {"& + div", "d2"},           //
      {"+ div", "d2"},             //
      {"~ *", "p3 d2 f ce xf ff fb svg"},  // p3 follows s1
      {"body &", "d1 s1"},         // "&" written: not relative
      {"p &", ""},                 // s1 is in d1, in no p
      {":is(&) > em", "em1"},      // "&" inside :is() counts
      {"&", "d1 s1"},              //
      {"div:has(&)", "d1"},        // s1 is inside d1
      {"*:has(> &)", "body d1"},   //
      {"> p, + div", "p1 p2 p3 d2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(matchingIds(doc, parse(c.selector, {}, &*parent)), c.ids) << c.selector;
  }
  // A rule nested twice: its "&" stands for the middle rule's selector, itself relative.
  const auto middle = parse("p", {}, &*parent);
  ASSERT_TRUE(middle);
  // The middle rule stands for p1, p2 and p3, so "b" finds b1 inside p3, and "& + span" finds s1
  // because it follows p2.
  EXPECT_EQ(matchingIds(doc, parse("b", {}, &*middle)), "b1");
  EXPECT_EQ(matchingIds(doc, parse("& + span", {}, &*middle)), "s1");
  // "&" weighs as much as the parent's most specific selector, here #s1, even for the paragraphs
  // that match by way of .a. Hence one id and no class, although p1 to p3 are inside d1 and not
  // inside s1.
  const auto nested = parse("p", {}, &*parent);
  ASSERT_TRUE(nested);
  EXPECT_EQ(nested->front().specificity().classes, 0u);
  EXPECT_EQ(nested->front().specificity().ids, 1u);  // :is(.a, #s1) p
  // Without a parent a leading combinator is an error.
  EXPECT_EQ(matchingIds(doc, parse("> p")), "invalid");
}

// The case of classes and ids is ignored when the page is in quirks mode, also for an id inside
// :is(). An attribute selector on the same class still compares the value exactly, so
// "[class=foo]" does not match "Foo bar".
TEST(CssSelectors, QuirksModeIgnoresTheCaseOfClassesAndIds) {
  const Case cases[] = {
      {".foo", "x"}, {"#X", "x"}, {".FOO.Bar", "x"}, {"[class=foo]", ""}, {"p:is(#x)", "x"}};
  // The missing doctype is what puts this page in quirks mode. The same paragraph below, with a
  // doctype, is the counterpart that must match by exact case.
  const Document quirks("<p id=x class='Foo bar'>");
  for (const Case& c : cases) {
    EXPECT_EQ(matchingIds(quirks, c.selector), c.ids) << c.selector;
  }
  const Document standard("<!DOCTYPE html><p id=x class='Foo bar'>");
  EXPECT_EQ(matchingIds(standard, ".foo"), "");
  EXPECT_EQ(matchingIds(standard, "#X"), "");
  EXPECT_EQ(matchingIds(standard, ".Foo.bar"), "x");
}

// The bounds are read from a default SelectorLimits, the same that parse() uses, so the cases stay
// at the bound and one past it if the numbers change. A list over a bound is refused whole, and
// must not be cut short or partly matched.
TEST(CssSelectors, ListsOverTheLimitsAreInvalid) {
  const auto repeat = [](std::string_view part, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
      out += part;
    }
    return out;
  };
  const Document doc(kPage);
  const SelectorLimits limits;
  // Nesting: 32 levels are read, 33 are not, even inside a forgiving list.
  const auto nested = [&](std::size_t n) {
    // Every level is an :is() around the next, with #p1 innermost, so a list that is read matches
    // p1 at any depth and "invalid" can only come from the nesting.
    return "p" + repeat(":is(", n) + "#p1" + repeat(")", n);
  };
  EXPECT_EQ(matchingIds(doc, nested(limits.nesting)), "p1");
  EXPECT_EQ(matchingIds(doc, nested(limits.nesting + 1)), "invalid");
  // The outer :is() adds the one level that passes the bound. An ordinary bad entry there would be
  // dropped and give an empty string, so "invalid" shows that the bound reaches through
  // forgiveness. The "of" list of :nth-child() below counts as a level in the same way.
  EXPECT_EQ(matchingIds(doc, ":is(" + nested(limits.nesting) + ")"), "invalid");
  EXPECT_EQ(matchingIds(doc, repeat(":not(", 10000) + "p" + repeat(")", 10000)), "invalid");
  EXPECT_EQ(matchingIds(doc, ":nth-child(1 of " + nested(limits.nesting) + ")"), "invalid");
  // Compounds per selector, simple selectors per compound, selectors per list.
  const auto chain = [&](std::size_t n) { return repeat("* ", n - 1) + "#b1"; };
  // A chain of n has n - 1 stars before #b1. At the bound it is read but finds nothing, because b1
  // has just four ancestors: html, body, d1 and p3. A chain of five uses them all and matches.
  EXPECT_EQ(matchingIds(doc, chain(limits.compoundsPerSelector)), "");
  EXPECT_EQ(matchingIds(doc, chain(5)), "b1");
  EXPECT_EQ(matchingIds(doc, chain(limits.compoundsPerSelector + 1)), "invalid");
  // The leading "b" is itself a simple selector, so only simplesPerCompound - 1 of the :not() fit
  // beside it.
  EXPECT_EQ(matchingIds(doc, "b" + repeat(":not(i)", limits.simplesPerCompound - 1)), "b1");
  EXPECT_EQ(matchingIds(doc, "b" + repeat(":not(i)", limits.simplesPerCompound)), "invalid");
  // All entries but the last are the same "i", and duplicates still count against the bound. The
  // ids come out in tree order, so b1 leads although "b" is written last.
  const auto list = [&](std::size_t n) { return repeat("i, ", n - 1) + "b"; };
  EXPECT_EQ(matchingIds(doc, list(limits.selectorsPerList)), "b1 i1 i2");
  EXPECT_EQ(matchingIds(doc, list(limits.selectorsPerList + 1)), "invalid");
  EXPECT_EQ(matchingIds(doc, ":is(" + list(limits.selectorsPerList + 1) + ")"), "invalid");
}

// A page nested 3000 deep: the matcher walks it without recursion, and answers that a
// backtracking matcher would take exponential time for come from what it has kept.
TEST(CssSelectors, DeepPagesAndPathologicalSelectors) {
  std::string page = "<!DOCTYPE html><body>";
  // The tags are left open, so each element holds the next. Even turns make the 1500 divs and odd
  // turns the 1500 sections; the innermost wrapper, and so the parent of the link, is a section.
  for (int i = 0; i < 3000; ++i) {
    page += i % 2 == 0 ? "<div class=d>" : "<section>";
  }
  page += "<a id=deep></a><span id=s></span>";
  const Document doc(page);
  const auto repeat = [](std::string_view part, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
      out += part;
    }
    return out;
  };
  // The link has 3002 ancestors, counting html and body, so the 62 stars can be placed in a vast
  // number of ways. Here the first one tried will do.
  EXPECT_EQ(matchingIds(doc, repeat("* ", 62) + "a"), "deep");
  // There is no b on the page, so every placement of the stars has to fail before the answer is
  // known. The next line does the same with .d between the stars.
  EXPECT_EQ(matchingIds(doc, "b " + repeat("* ", 61) + "a"), "");
  EXPECT_EQ(matchingIds(doc, "b " + repeat(".d * ", 30) + "a"), "");
  // Taking the nearest ancestor each time uses up just the innermost 60 wrappers, and the .d it
  // ends on is no child of body. The matcher has to go on to farther ancestors until the outermost
  // div takes the first .d.
  EXPECT_EQ(matchingIds(doc, "body > " + repeat(".d section ", 30) + "a"), "deep");
  EXPECT_EQ(matchingIds(doc, "b ~ " + repeat("* ~ ", 61) + "span"), "");
  EXPECT_EQ(matchingIds(doc, ":lang(en) a, :disabled a, :read-write a"), "");
  // :has() of every element of the chain: each answer is kept for the next.
  const auto has = parse("div:has(a), section:has(b), div:has(.d > section a)");
  ASSERT_TRUE(has);
  // Built once for the whole walk, since a new matcher for each element would start with nothing
  // kept and scan the subtree below every wrapper again.
  SelectorMatcher matcher(doc.root());
  // Counts matches, not elements: the loop below has no break, so a div matched by two of the
  // selectors adds two.
  std::size_t withA = 0;
  gumbo_tree::walk(doc.root(), [&](const GumboNode* node) {
    if (!gumbo_tree::isElement(node)) {
      return false;
    }
    for (const ComplexSelector& s : *has) {
      withA += matcher.matches(s, node) ? 1 : 0;
    }
    return true;
  });
  // The second selector adds nothing, as the page has no b. For the third, the .d must lie below
  // the div being tried; the innermost div has only a section and the link's part of the page
  // under it, so it drops out and 1499 remain.
  EXPECT_EQ(withA, 1500u + 1499u);  // every div by the first; all but the last by the third
  // Lists nested in lists, 2 wide and 20 deep: each list is worked out once per element.
  std::string wide = "a";
  for (int i = 0; i < 20; ++i) {
    wide = ":is(" + wide + ", :not(" + wide + "))";
  }
  EXPECT_EQ(matchingIds(doc, "a" + wide), "invalid");  // over 1024 selectors... or valid
}

}  // namespace
}  // namespace varnel::css
