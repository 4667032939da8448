// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the helper's whole read of a page with its own style: the bytes
// are the page, decoded and parsed with its style elements and attributes, and each linked
// sheet or @import is served its own address as its text (so that the bytes carry the linked
// sheets too); then the three readers. A style over the bounds is refused as the helper
// refuses it: the page is not loaded, or a reader throws SheetTooCostly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "page/css/document_style.h"
#include "page/html_parser.h"
#include "releases/release_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varnel;
  css::SheetLoader loader = [](std::string_view href, std::string_view) {
    return std::optional<css::LoadedSheet>(css::LoadedSheet{"http://127.0.0.1/", std::string(href)});
  };
  THTMLParser parser(THTMLParser::NoDownload{}, "http://127.0.0.1/", std::move(loader));
  if (!parser.LoadDocument(std::string(reinterpret_cast<const char*>(data), size))) {
    if (parser.failure().empty()) std::abort();
    return 0;
  }
  ReleaseTable tl77(TableLayout::Platform);
  ReleaseTable reglament(TableLayout::Reglament);
  ReleaseTable tl81(TableLayout::Platform);
  try {
    parser.ReadTable77(tl77);
    parser.ReadReglamentTable(reglament);
    parser.ReadTable81(tl81);
  } catch (const css::SheetTooCostly&) {
  }
  return 0;
}
