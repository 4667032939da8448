// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a release page of realistic size: gumbo's bare parse against the whole read
// (decode, parse, the page's own style, three readers), on the page without a style sheet
// and on the page with a site's 20 KB sheet. The whole read should stay close to the bare
// parse of the same bytes. And the whole read of a page whose every cell is inline, in a
// line as long as the page.
#include <benchmark/benchmark.h>
#include <gumbo.h>

#include <cstddef>
#include <string>

#include "page/cp1251.h"
#include "page/html_parser.h"
#include "releases/release_table.h"
#include "styled_page.h"

namespace varnel {
namespace {

// (a) gumbo alone, default options, on the UTF-8 text that LoadDocument hands to gumbo
// (the page after decoding; the decoding itself is not timed here).
void gumboParse(benchmark::State& state, const std::string& bytes) {
  const std::string utf8 = decodeWindows1251(bytes);
  for (auto _ : state) {
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, utf8.data(), utf8.size());
    benchmark::DoNotOptimize(output);
    gumbo_destroy_output(&kGumboDefaultOptions, output);
  }
  state.counters["page_bytes"] = static_cast<double>(bytes.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// (b) the whole read: LoadDocument on the Windows-1251 bytes (decode, parse, the page's
// style) and the three readers into release tables.
void wholeRead(benchmark::State& state, const std::string& bytes) {
  std::size_t rows = 0;
  for (auto _ : state) {
    THTMLParser parser(THTMLParser::NoDownload{});
    parser.LoadDocument(bytes);
    ReleaseTable tl77(TableLayout::Platform);
    ReleaseTable reglament(TableLayout::Reglament);
    ReleaseTable tl81(TableLayout::Platform);
    parser.ReadTable77(tl77);
    parser.ReadReglamentTable(reglament);
    parser.ReadTable81(tl81);
    rows = tl77.rowCount() + reglament.rowCount() + tl81.rowCount();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_GumboParse(benchmark::State& state) { gumboParse(state, pageBytes()); }
void BM_WholeRead(benchmark::State& state) { wholeRead(state, pageBytes()); }
void BM_GumboParseStyled(benchmark::State& state) { gumboParse(state, styledPageBytes()); }
void BM_WholeReadStyled(benchmark::State& state) { wholeRead(state, styledPageBytes()); }
// A page whose every cell is inline, in a body that is one line.
void BM_WholeReadInline(benchmark::State& state) { wholeRead(state, inlinePageBytes()); }
BENCHMARK(BM_GumboParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GumboParseStyled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeReadStyled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeReadInline)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varnel
