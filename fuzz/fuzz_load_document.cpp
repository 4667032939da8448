// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to a parser as the downloaded page and runs the three readers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "page/css/document_style.h"
#include "page/html_parser.h"
#include "releases/release_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varnel;
  THTMLParser parser(THTMLParser::NoDownload{});
  parser.LoadDocument(std::string(reinterpret_cast<const char*>(data), size));
  ReleaseTable tl77(TableLayout::Platform);
  ReleaseTable reglament(TableLayout::Reglament);
  ReleaseTable tl81(TableLayout::Platform);
  try {
    parser.ReadTable77(tl77);
    parser.ReadReglamentTable(reglament);
    parser.ReadTable81(tl81);
  } catch (const css::SheetTooCostly&) {
    // The page's style over the bounds: the helper's bounded refusal.
  }
  return 0;
}
