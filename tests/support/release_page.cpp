// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/release_page.h"

#include <iconv.h>

#include <cstddef>
#include <stdexcept>

namespace varnel::test {

namespace {

// Builds a release page from lists of items, and the rows of cells that stand for the same items.
// The page is put together as UTF-8 HTML and converted to Windows-1251 as a whole at the end,
// whatever charset the given meta text names. The readerRow overloads place the same fields by
// column index, not in the order the HTML shows them. Item texts enter the HTML unescaped, so
// markup in them becomes part of the page.
std::string linkCell(const std::optional<std::string>& link) {
  return link ? "<td><a href=\"" + *link + "\">Описание</a></td>" : "<td>нет</td>";
}

std::string platformTable(const std::vector<PlatformItem>& items) {
  std::string html =
      "<table border=1>\n<tr><th colspan=4>Конфигурации</th></tr>\n"
      "<tr><th>Дата</th><th>Наименование</th><th>Релиз</th><th>Описание</th></tr>\n";
  for (const PlatformItem& i : items) {
    html += "<tr><td>" + i.date + "</td><td>" + i.name + "</td><td>" + i.release + "</td>" +
            linkCell(i.link) + "</tr>\n";
  }
  return html + "</table>\n";
}

std::string reglamentTable(const std::vector<ReglamentItem>& items) {
  std::string html =
      "<table border=1>\n<tr><th colspan=5>Регламентированная отчетность</th></tr>\n"
      "<tr><th>Дата</th><th>Квартал/год</th><th>Наименование</th><th>Релиз</th>"
      "<th>Описание</th></tr>\n";
  for (const ReglamentItem& i : items) {
    html += "<tr><td>" + i.date + "</td><td>" + i.quarter + "</td><td>" + i.name + "</td><td>" +
            i.release + "</td>" + linkCell(i.link) + "</tr>\n";
  }
  return html + "</table>\n";
}

// The link cell's value when the page has no anchor there.
constexpr const char* kNoLink = " ";

}  // namespace

std::string releasePageBytes(const PageItems& items, const std::string& meta) {
  const std::string filler = "<table><tr><td>меню</td></tr></table>\n";
  // In document order the outer table is number 0, the fillers 1 to 4, t77 5, reglament 6, another
  // filler 7 and t81 8. Adding or removing a filler shifts the tables behind it.
  std::string html = "<html><head>" + meta + "<title>Обновления</title></head><body>\n" +
                     "<table width=100%><tr><td>\n" + filler + filler + filler + filler +
                     platformTable(items.t77) + reglamentTable(items.reglament) + filler +
                     platformTable(items.t81) + "</td></tr></table>\n</body></html>\n";
  return toWindows1251(html);
}

std::vector<Cell> readerRow(const PlatformItem& item) {
  std::vector<Cell> row(kPlatformColumns.count);
  row[kPlatformColumns.name] = item.name;
  row[kPlatformColumns.release] = item.release;
  row[kPlatformColumns.date] = item.date;
  // For a missing link the page has a cell with text but no anchor, while the row holds a single
  // space.
  row[kPlatformColumns.link] = item.link.value_or(kNoLink);
  return row;
}

std::vector<Cell> readerRow(const ReglamentItem& item) {
  std::vector<Cell> row(kReglamentColumns.count);
  row[kReglamentColumns.name] = item.name;
  row[kReglamentColumns.release] = item.release;
  row[kReglamentColumns.date] = item.date;
  row[kReglamentColumns.quarterYear] = item.quarter;
  row[kReglamentColumns.link] = item.link.value_or(kNoLink);
  return row;
}

std::string toWindows1251(const std::string& utf8) {
  iconv_t cd = iconv_open("CP1251", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    throw std::runtime_error("iconv_open failed");
  }
  // The input length is always room enough: a character takes one byte in Windows-1251 and at
  // least one in UTF-8. For "меню" 8 bytes go in and 4 come out, so outLeft ends at 4 and the
  // resize keeps 8 - 4 = 4.
  std::string out(utf8.size(), '\0');
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  char* outPtr = out.data();
  std::size_t outLeft = out.size();
  const std::size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  if (result == static_cast<std::size_t>(-1)) {
    throw std::runtime_error("text not representable in Windows-1251");
  }
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace varnel::test
