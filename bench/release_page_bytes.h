// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The generated release page of the benchmarks: 2 MiB of Windows-1251 with 9,000 product rows.

#include <cstddef>
#include <string>

namespace varnel {

// Split evenly over three tables, so keep it a multiple of 3: 9000 gives 3000 each, and 9001 would
// still give 9000 rows.
inline constexpr int kProductRows = 9000;

inline std::string toCp1251(const std::string& utf8) {
  // Only ASCII and the basic Cyrillic letters (and Ёё) occur in the generated page.
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    // Any byte from 0x80 up is taken as the start of a two-byte sequence, and ++i consumes the
    // second; a longer sequence would come out garbled. "А" is D0 90, which gives 0x410.
    const unsigned cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3Fu);
    if (cp == 0x401) {
      out += '\xA8';
    } else if (cp == 0x451) {
      out += '\xB8';
    } else {
      // U+0410 to U+044F lie in the same order at 0xC0 to 0xFF, so "я" (0x44F) becomes 0xFF; Ё and
      // ё fall outside that run.
      out += static_cast<char>(0xC0 + (cp - 0x410));
    }
  }
  return out;
}

inline void appendHeading(std::string& page, const char* title, int columns) {
  page += "<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n";
  page += "<tr><td colspan=\"" + std::to_string(columns) +
          "\" align=\"center\" bgcolor=\"#D0D0FF\"><b><font face=\"Arial\">" + title +
          "</font></b></td></tr>\n<tr>";
  for (int c = 0; c < columns; ++c) {
    page += "<th><font size=\"2\">Колонка " + std::to_string(c) + "</font></th>";
  }
  page += "</tr>\n";
}

inline void appendRow(std::string& page, int n, bool reglament) {
  const std::string id = std::to_string(n);
  page += n % 2 ? "<tr bgcolor=\"#F4F4F4\">\n" : "<tr>\n";
  // Days stop at 28, so the date exists in every month; row 30 gets 3.7.2024, without leading
  // zeros.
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
// regulated-reporting and 8.1 tables with a nested table between the last two, with
// `productRows` rows in all.
inline std::string releasePage(int productRows) {
  std::string page = "<html><head><title>Таблица обновлений</title></head><body>\n";
  page += "<table><tr><td><table><tr><td><a href=\"/\">Главная</a></td></tr></table></td>";
  page += "<td><table><tr><td>Новости</td></tr></table></td></tr></table>\n";
  page += "<table><tr><td>Меню</td></tr></table>\n<table><tr><td>Обновлено</td></tr></table>\n";
  const int perTable = productRows / 3;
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
}

// The release page of the benchmarks, with kProductRows rows.
inline const std::string& pageBytes() {
  static const std::string bytes = releasePage(kProductRows);
  return bytes;
}

}  // namespace varnel
