// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <pthread.h>

#include <string>

#include "page/html_document.h"

namespace varnel {
namespace {

// The text of the cell with id "c" in a page without a doctype, as the release page is.
std::string cellText(const std::string& page) {
  const auto doc = HtmlDocument::parse(page);
  EXPECT_NE(doc, nullptr);
  const HtmlElement cell = doc->elementById("c");
  EXPECT_TRUE(cell);
  return cell.innerText();
}

struct Case {
  const char* what;
  const char* cellHtml;
  const char* expected;
};

// Every expected text is what headless Chromium gives as the cell's innerText for the same
// markup in a table cell of a page without a doctype.
const Case kCases[] = {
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

TEST(InnerText, MatchesTheBrowser) {
  for (const Case& c : kCases) {
    const std::string page =
        std::string("<html><body><table><tr><td id=\"c\">") + c.cellHtml + "</td></tr></table>";
    EXPECT_EQ(cellText(page), c.expected) << c.what;
  }
}

// In quirks mode a table does not inherit white-space from a pre around it (as Chromium).
TEST(InnerText, TableInsidePreDependsOnTheDocumentMode) {
  const std::string body = "<body><pre><table><tr><td id=c>  p  q  </td></tr></table></pre>";
  EXPECT_EQ(cellText(body), "p q");
  EXPECT_EQ(cellText("<!DOCTYPE html>" + body), "  p  q  ");
}

// A cell that is not rendered gives its text content, script text included (as Chromium).
TEST(InnerText, CellThatIsNotRenderedGivesItsTextContent) {
  EXPECT_EQ(cellText("<table><tr hidden><td id=c> hidden <b>row</b> <script>var x;</script>"
                     "<style>p{}</style> end </td></tr></table>"),
            " hidden row var x;p{} end ");
  EXPECT_EQ(cellText("<table><tr><td id=c hidden> a <template>t</template>b</td></tr></table>"),
            " a b");
  EXPECT_EQ(cellText("<object><table><tr><td id=c> fall  back </td></tr></table></object>"),
            " fall  back ");
}

TEST(InnerText, OfATableAndOfARow) {
  const auto doc = HtmlDocument::parse(
      "<table id=t><tr id=r><td> a </td><td>b</td></tr><tr><td>c</td></tr></table>");
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->elementById("t").innerText(), "a\tb\nc");
  EXPECT_EQ(doc->elementById("r").innerText(), "a\tb");
}

// A deep page must not exhaust the call stack: the text is read on a thread with a small
// stack, which a walk that recurses per element would overflow.
TEST(InnerText, DeeplyNestedMarkupOnASmallStack) {
  std::string page = "<table><tr><td id=c>";
  for (int i = 0; i < 4000; ++i) {
    page += "<span>";
  }
  page += " x ";
  const auto doc = HtmlDocument::parse(page);
  ASSERT_NE(doc, nullptr);
  struct Job {
    HtmlElement cell;
    std::string text;
  } job{doc->elementById("c"), {}};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 128 * 1024);
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attr,
                [](void* arg) -> void* {
                  auto* j = static_cast<Job*>(arg);
                  j->text = j->cell.innerText();
                  return nullptr;
                },
                &job),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(job.text, "x");
}

}  // namespace
}  // namespace varnel
