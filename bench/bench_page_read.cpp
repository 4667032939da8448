// Reading a release page of realistic size: gumbo's bare parse against the whole read
// (decode, parse, three readers). The whole read should stay close to the bare parse.
#include <benchmark/benchmark.h>
#include <gumbo.h>

#include <cstddef>
#include <string>

#include "parser/cp1251.h"
#include "parser/html_parser.h"
#include "releases/release_table.h"

namespace varnel {
namespace {

constexpr int kProductRows = 9000;

std::string toCp1251(const std::string& utf8) {
  // Only ASCII and the basic Cyrillic letters (and Ёё) occur in the generated page.
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    const unsigned cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3Fu);
    if (cp == 0x401) {
      out += '\xA8';
    } else if (cp == 0x451) {
      out += '\xB8';
    } else {
      out += static_cast<char>(0xC0 + (cp - 0x410));
    }
  }
  return out;
}

void appendHeading(std::string& page, const char* title, int columns) {
  page += "<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n";
  page += "<tr><td colspan=\"" + std::to_string(columns) +
          "\" align=\"center\" bgcolor=\"#D0D0FF\"><b><font face=\"Arial\">" + title +
          "</font></b></td></tr>\n<tr>";
  for (int c = 0; c < columns; ++c) {
    page += "<th><font size=\"2\">Колонка " + std::to_string(c) + "</font></th>";
  }
  page += "</tr>\n";
}

void appendRow(std::string& page, int n, bool reglament) {
  const std::string id = std::to_string(n);
  page += n % 2 ? "<tr bgcolor=\"#F4F4F4\">\n" : "<tr>\n";
  page += "  <td align=\"center\">" + std::to_string(1 + n % 28) + "." +
          std::to_string(1 + n % 12) + ".2024</td>\n";
  if (reglament) {
    page += "  <td><font size=\"2\">" + std::to_string(1 + n % 4) + " кв. 2024 г.</font></td>\n";
  }
  page += "  <td><font face=\"Arial\" size=\"2\"><b>Бухгалтерский учёт " + id +
          "</b>\n     ПРОФ</font></td>\n";
  page += "  <td align=\"center\">7.70." + id + "</td>\n";
  if (n % 10 == 0) {
    page += "  <td>&nbsp;</td>\n</tr>\n";
  } else {
    page += "  <td><a href=\"/table_renew/conf" + id + ".htm\">Описание</a></td>\n</tr>\n";
  }
}

// A page shaped like the release page: five layout tables (two nested), then the 7.7,
// regulated-reporting and 8.1 tables with a nested table between the last two.
const std::string& pageBytes() {
  static const std::string bytes = [] {
    std::string page = "<html><head><title>Таблица обновлений</title></head><body>\n";
    page += "<table><tr><td><table><tr><td><a href=\"/\">Главная</a></td></tr></table></td>";
    page += "<td><table><tr><td>Новости</td></tr></table></td></tr></table>\n";
    page += "<table><tr><td>Меню</td></tr></table>\n<table><tr><td>Обновлено</td></tr></table>\n";
    const int perTable = kProductRows / 3;
    appendHeading(page, "Конфигурации для 1С:Предприятие 7.7", 4);
    for (int n = 0; n < perTable; ++n) appendRow(page, n, false);
    page += "</table>\n";
    appendHeading(page, "Регламентированная отчетность", 5);
    for (int n = 0; n < perTable; ++n) appendRow(page, n, true);
    page += "</table>\n<table><tr><td>Примечание</td></tr></table>\n";
    appendHeading(page, "Конфигурации для 1С:Предприятие 8.1", 4);
    for (int n = 0; n < perTable; ++n) appendRow(page, n, false);
    page += "</table>\n<table><tr><td>Варнел</td></tr></table>\n</body></html>\n";
    return toCp1251(page);
  }();
  return bytes;
}

// (a) gumbo alone, default options, on the UTF-8 text that LoadDocument hands to gumbo
// (the page after decoding; the decoding itself is not timed here).
void BM_GumboParse(benchmark::State& state) {
  const std::string utf8 = decodeWindows1251(pageBytes());
  for (auto _ : state) {
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, utf8.data(), utf8.size());
    benchmark::DoNotOptimize(output);
    gumbo_destroy_output(&kGumboDefaultOptions, output);
  }
  state.counters["page_bytes"] = static_cast<double>(pageBytes().size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pageBytes().size()));
}
BENCHMARK(BM_GumboParse)->Unit(benchmark::kMillisecond);

// (b) the whole read: LoadDocument on the Windows-1251 bytes (decode and parse) and the
// three readers into release tables.
void BM_WholeRead(benchmark::State& state) {
  std::size_t rows = 0;
  for (auto _ : state) {
    THTMLParser parser(THTMLParser::NoDownload{});
    parser.LoadDocument(pageBytes());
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
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pageBytes().size()));
}
BENCHMARK(BM_WholeRead)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varnel
