// SPDX-License-Identifier: GPL-3.0-or-later
// litehtml against the reader's own style engine, on what decides between them: the time of
// a styled read of the benchmark page, and what a hostile sheet costs.
//   varnel-bench-litehtml speed [RUNS]
//   varnel-bench-litehtml hostile NAME     (one hostile sheet, read by both; run it under
//                                           `timeout`: a candidate may not come back)
//   varnel-bench-litehtml corpus PAGE...   (the cells of the release tables of each page
//                                           with litehtml's cascade under the reader's text
//                                           engine, against the reader's own cascade)
#include <gumbo.h>
#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <unordered_map>
#include <string>
#include <vector>

#include "../styled_page.h"
#include "litehtml_page.h"
#include "page/cp1251.h"
#include "page/css/document_style.h"
#include "page/gumbo_tree.h"
#include "page/html_document.h"
#include "page/html_parser.h"
#include "releases/release_table.h"

namespace varnel::bench {
namespace {

// Times litehtml against the reader's own style engine and compares the cell texts the two lead
// to. main picks one of three modes from the first argument. The speed mode runs the bare gumbo
// parse, the own read and litehtml's styling over the same pages through medianMs. The hostile
// mode builds one page around a costly sheet and gives it to one engine per process. The corpus
// mode parses each page twice, the second time with LitehtmlStyle as the cascade, and counts the
// cells whose texts agree.
const char* const kProperties[] = {"display",        "visibility", "white-space",
                                   "text-transform", "position",   "float"};

// litehtml's document with every element's six properties asked for, as the text engine
// would ask; litehtml has no default sheet of its own here, so what it answers is the page's.
std::size_t litehtmlStyle(const std::string& utf8) {
  // The container and the context are declared before the document, so they are destroyed after
  // it; the document keeps pointing at both for as long as it lives.
  SilentContainer container;
  litehtml::context context;
  context.load_master_stylesheet("");
  litehtml::document::ptr doc =
      litehtml::document::createFromUTF8(utf8.c_str(), &container, &context);
  // Counting the answers gives the caller a result that depends on every lookup. The order of the
  // walk has no effect on a count, so children are pushed as they come.
  std::size_t answered = 0;
  std::vector<litehtml::element::ptr> stack{doc->root()};
  while (!stack.empty()) {
    litehtml::element::ptr el = stack.back();
    stack.pop_back();
    for (const char* property : kProperties) {
      // The second argument turns inheritance off: an element is asked for its own value, not for
      // its parent's.
      answered += el->get_style_property(property, false, nullptr) != nullptr;
    }
    for (std::size_t i = 0; i < el->get_children_count(); ++i) {
      stack.push_back(el->get_child(static_cast<int>(i)));
    }
  }
  return answered;
}

// Takes the page's raw bytes, so its time includes the decoding, while gumboParse and
// litehtmlStyle are given text that is already UTF-8. The parser and the tables are made anew in
// each call, so no run finds rows left by the one before.
std::size_t ownRead(const std::string& bytes) {
  THTMLParser parser(THTMLParser::NoDownload{});
  parser.LoadDocument(bytes);
  ReleaseTable tl77(TableLayout::Platform);
  ReleaseTable reglament(TableLayout::Reglament);
  ReleaseTable tl81(TableLayout::Platform);
  parser.ReadTable77(tl77);
  parser.ReadReglamentTable(reglament);
  parser.ReadTable81(tl81);
  return tl77.rowCount() + reglament.rowCount() + tl81.rowCount();
}

std::size_t gumboParse(const std::string& utf8) {
  GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, utf8.data(), utf8.size());
  // Has to be read before the output is destroyed, since the document node goes with it.
  const std::size_t n = output->document->v.document.children.length;
  gumbo_destroy_output(&kGumboDefaultOptions, output);
  return n;
}

// Runs the work the given number of times and returns the middle time, which one slow run can't
// move as it would a mean. With 9 runs it is the fifth smallest, ms[4]; with an even number, say
// 4, it is the upper of the two middle ones, ms[2]. At least one run is needed for an element to
// exist.
double medianMs(int runs, const std::function<std::size_t()>& work) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    // The volatile store keeps the result in use, so the compiler can't drop it as unneeded.
    volatile std::size_t sink = work();
    (void)sink;
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

// The hostile sheets of the reader's bounds, each about 1 MiB, on a small release page.
std::string hostileSheet(const std::string& name) {
  // A name that matches none of the branches leaves the sheet empty, and the page then carries no
  // rules.
  std::string sheet;
  if (name == "has-nest") {
    while (sheet.size() < (1u << 20)) sheet += "a:has(b:has(c:has(d:has(e)))) { display: block }\n";
  } else if (name == "descendants") {
    // One rule is 200 universal selectors in front of a link, 421 characters, so 2,491 copies pass
    // the 1 MiB mark. The links of hostilePage have more than 600 ancestors, so every step of the
    // chain finds something to match.
    std::string rule;
    for (int i = 0; i < 200; ++i) rule += "* ";
    rule += "a { display: block }\n";
    while (sheet.size() < (1u << 20)) sheet += rule;
  } else if (name == "not-10000") {
    // A single selector nested 10,000 deep, which strains the depth of a selector parser and not
    // the number of rules: 50,000 characters of openings, the tag and 10,000 closing brackets.
    for (int i = 0; i < 10000; ++i) sheet += ":not(";
    sheet += "a";
    for (int i = 0; i < 10000; ++i) sheet += ")";
    sheet += " { display: none }\n";
  } else if (name == "many-rules") {
    // Each rule has a class of its own that no element of hostilePage carries, so the cost lies in
    // storing and sifting the rules, not in applying them.
    for (int i = 0; sheet.size() < (1u << 20); ++i) {
      sheet += ".c" + std::to_string(i) + " td b { text-transform: uppercase }\n";
    }
  }
  return sheet;
}

// Each tree nests 300 div and span pairs, 600 elements deep, with a link at the bottom. Twenty of
// them side by side give 12,000 nested elements and 20 links, so a selector that climbs from a
// link has a long way to go. The text is plain ASCII, so it reads the same as Windows-1251 and as
// UTF-8.
std::string hostilePage(const std::string& sheet) {
  std::string page = "<html><head><style>" + sheet + "</style></head><body>";
  std::string tree;
  for (int i = 0; i < 300; ++i) tree += "<div><span>";
  tree += "<a href=\"/x\">x</a>";
  for (int i = 0; i < 300; ++i) tree += "</span></div>";
  for (int i = 0; i < 20; ++i) page += tree;
  return page + "</body></html>";
}

// litehtml's cascade behind the interface of the reader's own: each gumbo element is paired
// with litehtml's element of the same place among the elements in tree order (litehtml
// builds its tree from its own gumbo parse of the same text), and asked its own value.
class LitehtmlStyle : public css::AuthorStyle {
 public:
  LitehtmlStyle(const GumboNode* document, const std::string& utf8)
      : doc_(litehtml::document::createFromUTF8(utf8.c_str(), &container_, context())) {
    std::vector<const GumboNode*> ours;
    gumbo_tree::walk(document, [&](const GumboNode* node) {
      if (node->type != GUMBO_NODE_ELEMENT) return false;
      ours.push_back(node);
      return true;
    });
    std::vector<litehtml::element::ptr> theirs;
    // An explicit stack visits the tree in document order: the children are pushed last to first,
    // so the first is popped next. The pairing below depends on this order matching that of the
    // gumbo elements.
    std::vector<litehtml::element::ptr> stack{doc_->root()};
    while (!stack.empty()) {
      litehtml::element::ptr el = stack.back();
      stack.pop_back();
      const char* tag = el->get_tagName();
      // Nodes without a tag name, such as text, have no partner among the gumbo elements and are
      // left out.
      if (tag != nullptr && *tag != '\0') theirs.push_back(el);
      for (std::size_t i = el->get_children_count(); i-- > 0;) {
        stack.push_back(el->get_child(static_cast<int>(i)));
      }
    }
    // Paired in order while the tag names agree: a page whose trees part is not compared.
    std::size_t t = 0;
    // Both lists are only ever walked forward. If litehtml has html, x, body where gumbo has html,
    // body, the x is passed over and body is paired. If gumbo has a tag that litehtml lacks from
    // there on, the search runs to the end and all later elements stay unpaired.
    for (const GumboNode* node : ours) {
      while (t < theirs.size() && !sameTag(node, theirs[t]->get_tagName())) ++t;
      if (t == theirs.size()) break;
      pairs_.emplace(node, theirs[t++]);
    }
    paired = pairs_.size();
    elements = ours.size();
  }

  // Gives the value litehtml's cascade holds for this element, in lower case and in the words of
  // the reader's properties. An element without a partner, a null value and an empty value all
  // give nullopt.
  std::optional<std::string_view> valueOf(const GumboNode* element,
                                          css::Property property) const override {
    const auto found = pairs_.find(element);
    if (found == pairs_.end()) return std::nullopt;
    // Indexed by the number of the css::Property enumerator, so the order here has to follow the
    // order of that enumeration.
    static const char* const kNames[] = {"display",     "visibility", "white-space",
                                         "text-transform", "position", "float"};
    const char* value =
        found->second->get_style_property(kNames[static_cast<int>(property)], false, nullptr);
    if (value == nullptr || *value == '\0') return std::nullopt;
    // The returned view points into this string, so it must outlive the call. A deque doesn't move
    // its elements when it grows at the end, so earlier views stay valid for as long as this
    // object lives.
    std::string& kept = kept_.emplace_back(value);
    for (char& c : kept) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // litehtml is asked for the white-space shorthand, but the property wanted is only its
    // collapsing part. So pre-wrap becomes preserve and nowrap becomes collapse; the wrapping half
    // is dropped, and a value not listed passes through unchanged.
    if (property == css::Property::WhiteSpaceCollapse) {
      kept = kept == "pre" || kept == "pre-wrap"  ? "preserve"
             : kept == "pre-line"                 ? "preserve-breaks"
             : kept == "break-spaces"             ? "break-spaces"
             : kept == "normal" || kept == "nowrap" ? "collapse"
                                                    : kept;
    }
    // The single keyword is rewritten as the two-word form that names the outer display and the
    // list item separately.
    if (property == css::Property::Display && kept == "inline-list-item") kept = "inline list-item";
    return std::string_view(kept);
  }

  // Set once by the constructor; together they tell how much of the page the cascade can answer
  // for.
  std::size_t paired = 0;
  std::size_t elements = 0;

 private:
  static litehtml::context* context() {
    // One context serves every LitehtmlStyle. It is made on first use and never deleted, so it
    // outlives each document that refers to it.
    static litehtml::context* context = [] {
      auto* c = new litehtml::context;
      c->load_master_stylesheet("");
      return c;
    }();
    return context;
  }
  // Compares the tag names of the two trees. gumbo has an empty normalized name for a tag it
  // doesn't know, so the name is then cut from the source text and lowered: <Foo a="1"> gives foo.
  static bool sameTag(const GumboNode* node, const char* tag) {
    std::string_view ours = gumbo_normalized_tagname(node->v.element.tag);
    std::string original;
    if (ours.empty()) {
      GumboStringPiece piece = node->v.element.original_tag;
      gumbo_tag_from_original_text(&piece);
      original.assign(piece.data, piece.length);
      for (char& c : original) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      ours = original;
    }
    return tag != nullptr && ours == tag;
  }

  // Must stay above doc_: members are built in this order and destroyed in reverse, and the
  // document holds a pointer to the container.
  SilentContainer container_;
  litehtml::document::ptr doc_;
  std::unordered_map<const GumboNode*, litehtml::element::ptr> pairs_;
  mutable std::deque<std::string> kept_;
};

// The texts of every cell of the three release tables (the page's tables 5, 6 and 8 counted
// over nested tables, as the readers count them), in order, under one cascade.
std::vector<std::string> cellTexts(const HtmlDocument& doc) {
  std::vector<std::string> texts;
  // Indices count from zero, so 7, the small table between the last two release tables, is
  // skipped. A page with fewer tables gives the cells of those it has.
  for (const std::size_t t : {5u, 6u, 8u}) {
    if (t >= doc.tables().size()) continue;
    for (const HtmlElement& row : doc.tables()[t].rows()) {
      const HtmlRow cells(row);
      for (std::size_t c = 0; c < cells.cells().size(); ++c) texts.push_back(cells.cellText(c));
    }
  }
  return texts;
}

// Linux gives ru_maxrss in KiB. It is the highest mark since the process started and never falls,
// so two engines measured in one process couldn't be told apart.
long peakKib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace
}  // namespace varnel::bench

int main(int argc, char** argv) {
  using namespace varnel;
  using namespace varnel::bench;
  const std::string mode = argc > 1 ? argv[1] : "speed";
  if (mode == "speed") {
    const int runs = argc > 2 ? std::atoi(argv[2]) : 9;
    // The list holds addresses, and both functions return the same static string each time, so the
    // comparison with &pageBytes() below can pick the label.
    for (const auto* bytes : {&pageBytes(), &styledPageBytes()}) {
      const std::string utf8 = decodeWindows1251(*bytes);
      const double gumbo = medianMs(runs, [&] { return gumboParse(utf8); });
      const double own = medianMs(runs, [&] { return ownRead(*bytes); });
      const double lite = medianMs(runs, [&] { return litehtmlStyle(utf8); });
      std::printf("%s: gumbo %.1f ms, own read %.1f ms (%.2fx), litehtml style %.1f ms (%.2fx)\n",
                  bytes == &pageBytes() ? "no sheet" : "20 KB sheet", gumbo, own, own / gumbo, lite,
                  lite / gumbo);
    }
    return 0;
  }
  if (mode == "hostile" && argc > 3) {
    const std::string page = hostilePage(hostileSheet(argv[2]));
    // Any word other than own selects litehtml.
    const bool own = std::strcmp(argv[3], "own") == 0;
    const auto start = std::chrono::steady_clock::now();
    std::string outcome = "read";
    if (own) {
      // An exception from the own read is an outcome to report with its time, not the end of the
      // program.
      try {
        ownRead(page);
      } catch (const std::exception& e) {
        outcome = std::string("refused: ") + e.what();
      }
    } else {
      litehtmlStyle(page);
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s %s: %s in %.0f ms, peak %ld KiB\n", argv[2], argv[3], outcome.c_str(), ms,
                peakKib());
    return 0;
  }
  if (mode == "corpus" && argc > 2) {
    std::size_t same = 0;
    std::size_t cells = 0;
    for (int i = 2; i < argc; ++i) {
      std::ifstream in(argv[i], std::ios::binary);
      const std::string utf8 = decodeWindows1251(
          std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
      const auto own = HtmlDocument::parse(utf8);
      std::size_t paired = 0;
      std::size_t elements = 0;
      // The callback supplies the cascade for this parse. The style is handed over on return, so
      // its two counts are copied out first.
      const auto lite = HtmlDocument::parse(utf8, [&](const GumboNode* document) {
        auto style = std::make_unique<LitehtmlStyle>(document, utf8);
        paired = style->paired;
        elements = style->elements;
        return style;
      });
      const std::vector<std::string> ours = cellTexts(*own);
      const std::vector<std::string> theirs = cellTexts(*lite);
      std::size_t pageSame = 0;
      // Cells are compared by position, as far as the shorter list goes, while the total is the
      // own cascade's: with 10 cells against 8, at most 8 of 10 can agree.
      for (std::size_t c = 0; c < ours.size() && c < theirs.size(); ++c) {
        pageSame += ours[c] == theirs[c];
      }
      std::printf("%s: %zu of %zu cells as the own cascade gives them (%zu of %zu elements paired)\n",
                  argv[i], pageSame, ours.size(), paired, elements);
      same += pageSame;
      cells += ours.size();
    }
    std::printf("all: %zu of %zu cells\n", same, cells);
    return 0;
  }
  // Reached by an unknown mode and also by hostile or corpus with too few arguments.
  std::fprintf(stderr,
               "usage: varnel-bench-litehtml speed [RUNS] | hostile NAME own|litehtml | "
               "corpus PAGE...\n");
  return 2;
}
