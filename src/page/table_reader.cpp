// SPDX-License-Identifier: GPL-3.0-or-later
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "infra/diagnostic_log.h"
#include "page/html_document.h"
#include "page/html_parser.h"
#include "parser/table_columns.h"

namespace varnel {

namespace {

// The value of a link cell whose first child element is not an anchor.
constexpr std::string_view kNoLink = " ";

struct CellToColumn {
  std::size_t cell;
  std::size_t column;
};

struct ReleaseTableShape {
  std::size_t table;                    // position among the document's table elements
  std::span<const CellToColumn> texts;  // read as text, in this order
  std::size_t linkCell;
  std::size_t linkColumn;
};

// The page's cells: a platform row has date, name, release, link; a reporting row has date,
// quarter/year, name, release, link.
constexpr std::array<CellToColumn, 3> kPlatformTexts = {
    {{1, kPlatformColumns.name}, {2, kPlatformColumns.release}, {0, kPlatformColumns.date}}};
constexpr std::array<CellToColumn, 4> kReglamentTexts = {{{2, kReglamentColumns.name},
                                                          {3, kReglamentColumns.release},
                                                          {0, kReglamentColumns.date},
                                                          {1, kReglamentColumns.quarterYear}}};

constexpr ReleaseTableShape kTable77{5, kPlatformTexts, 3, kPlatformColumns.link};
constexpr ReleaseTableShape kTable81{8, kPlatformTexts, 3, kPlatformColumns.link};
constexpr ReleaseTableShape kReglamentTable{6, kReglamentTexts, 4, kReglamentColumns.link};

// Rows 0 and 1 of every release table are headings.
constexpr std::size_t kFirstProductRow = 2;

std::string linkOf(const HtmlElement& cell, const std::string& baseUrl) {
  const HtmlElement first = cell.firstElementChild();
  if (!first.isAnchor()) {
    return std::string(kNoLink);
  }
  const std::optional<std::string_view> href = first.attribute("href");
  if (!href) {
    return {};
  }
  return resolveLink(baseUrl, std::string(*href));
}

// The one table reading procedure behind the three readers. A missing table, row or cell
// leaves the values it would have given absent and the reader goes on.
void readTable(bool loaded, const HtmlDocument* doc, const ReleaseTableShape& shape,
               TableSink& list) {
  if (!loaded) {
    return;
  }
  list.clearRows();
  // A page that holds no table at all (an error page sent with a success status, say)
  // is what the log line is for; a page with too few tables is read as far as it goes.
  if (doc == nullptr || doc->tables().empty()) {
    WriteLog(0, kNoTableCollection);
    return;
  }
  const std::vector<HtmlElement>& tables = doc->tables();
  if (shape.table >= tables.size()) {
    return;
  }
  const HtmlTableRows rows(tables[shape.table]);
  for (std::size_t r = kFirstProductRow; r < rows.size(); ++r) {
    const std::size_t row = list.addRow();
    const HtmlRow pageRow = rows.row(r);
    const std::vector<HtmlElement>& cells = pageRow.cells();
    for (const CellToColumn& pair : shape.texts) {
      if (pair.cell < cells.size()) {
        list.setText(row, pair.column, pageRow.cellText(pair.cell));
      }
    }
    if (shape.linkCell < cells.size()) {
      list.setText(row, shape.linkColumn, linkOf(cells[shape.linkCell], doc->baseUrl()));
    }
  }
}

}  // namespace

void THTMLParser::ReadTable77(TableSink& list) const {
  readTable(FLoaded, Fdoc.get(), kTable77, list);
}

void THTMLParser::ReadTable81(TableSink& list) const {
  readTable(FLoaded, Fdoc.get(), kTable81, list);
}

void THTMLParser::ReadReglamentTable(TableSink& list) const {
  readTable(FLoaded, Fdoc.get(), kReglamentTable, list);
}

}  // namespace varnel
