// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The benchmarks' release page with a site's style sheet in its head: 300 rules, about
// 20 KB, mostly class and descendant selectors for parts of a site that this page doesn't
// have (as a site-wide sheet is), a few @media blocks, and rules that restyle the tables.

#include <string>

#include "release_page_bytes.h"

namespace varnel {

inline std::string siteStyleSheet() {
  static const char* const kBlocks[] = {"header", "menu", "news",   "footer", "card",
                                        "promo",  "form", "banner", "search", "sidebar"};
  static const char* const kParts[] = {"title", "item", "link", "icon", "text", "note"};
  std::string sheet;
  int rules = 0;
  auto add = [&](const std::string& rule) {
    sheet += rule;
    sheet += '\n';
    ++rules;
  };
  // The rules that reach the release tables: what a redesign of the page would touch.
  add("body { margin: 0; font: 13px/1.4 Arial, sans-serif; color: #222 }");
  add("table td { padding: 2px 4px; vertical-align: top }");
  add("table th font { font-weight: bold; white-space: nowrap }");
  add("tr[bgcolor] td { background: #f4f4f4 }");
  add("td > font > b { color: #003; letter-spacing: 0.01em }");
  add("td a[href^=\"/table_renew/\"] { text-decoration: underline; color: #06c }");
  add("td a:hover, td a:focus { color: #c00 }");
  add("table table td { display: table-cell; visibility: visible }");
  add("th { text-transform: none; white-space: normal }");
  add("td b { display: inline }");
  for (int b = 0; rules < 270; ++b) {
    const std::string block = kBlocks[b % 10];
    const std::string part = kParts[(b / 10) % 6];
    const std::string n = std::to_string(b);
    switch (b % 6) {
      case 0:
        add("." + block + "-" + n + " { display: block; margin: 0 auto; max-width: 960px }");
        break;
      case 1:
        add("." + block + " ." + part + "-" + n + " { color: #" + std::to_string(100 + b % 800) +
            "; padding: 4px 8px }");
        break;
      case 2:
        add("#" + block + n + " > ." + part + " { display: flex; gap: 8px; float: left }");
        break;
      case 3:
        add("." + block + "-" + n + " ul li ." + part +
            " a { text-transform: uppercase; "
            "font-size: 11px }");
        break;
      case 4:
        add("div." + block + "." + part + "-" + n +
            ":not(.hidden) { visibility: visible; "
            "white-space: nowrap; border: 1px solid #ccc }");
        break;
      default:
        add("." + block + "-" + n + " + ." + part + ", ." + block + "-" + n +
            " ~ p { display: "
            "none }");
        break;
    }
  }
  for (int m = 0; rules < 300; ++m) {
    const std::string n = std::to_string(m);
    sheet += m % 2 ? "@media (max-width: 600px) {\n" : "@media screen and (min-width: 768px) {\n";
    for (int r = 0; r < 5 && rules < 300; ++r) {
      add("  .sidebar-" + n + "-" + std::to_string(r) + " .item { display: none; float: none }");
    }
    sheet += "}\n";
  }
  return sheet;
}

// pageBytes() with siteStyleSheet() in a style element of its head.
inline const std::string& styledPageBytes() {
  static const std::string bytes = [] {
    std::string page = pageBytes();
    const std::string head = "<head>";
    page.insert(page.find(head) + head.size(), "<style>\n" + siteStyleSheet() + "</style>");
    return page;
  }();
  return bytes;
}

// A release page of 3,000 rows whose every element in the body is inline: the body is one
// line, and every cell's text is read in it.
inline const std::string& inlinePageBytes() {
  static const std::string bytes = [] {
    std::string page = releasePage(3000);
    const std::string head = "<head>";
    page.insert(page.find(head) + head.size(), "<style>body, body * { display: inline }</style>");
    return page;
  }();
  return bytes;
}

}  // namespace varnel
