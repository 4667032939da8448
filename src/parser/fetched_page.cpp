// SPDX-License-Identifier: GPL-3.0-or-later
#include "parser/fetched_page.h"

#include <utility>

#include "infra/diagnostic_log.h"

namespace varnel {

// FLoaded is declared ahead of answer_, so the flag is read before the answer is moved from.
FetchedPage::FetchedPage(PageAnswer answer) : FLoaded(answer.loaded), answer_(std::move(answer)) {}

void FetchedPage::ReadTable77(TableSink& list) const { read(PageTable::Table77, list); }

void FetchedPage::ReadTable81(TableSink& list) const { read(PageTable::Table81, list); }

void FetchedPage::ReadReglamentTable(TableSink& list) const { read(PageTable::Reglament, list); }

void FetchedPage::read(PageTable table, TableSink& list) const {
  // After a failed read the list keeps the rows it had.
  if (!FLoaded) {
    return;
  }
  // Cleared before the check for tables, so a loaded page without them still empties the list.
  list.clearRows();
  // Logged here, once per reader call, as the readers in the helper would have.
  if (answer_.noTables) {
    WriteLog(0, kNoTableCollection);
    return;
  }
  for (const PageAnswer::Row& cells : answer_.tables[static_cast<std::size_t>(table)]) {
    const std::size_t row = list.addRow();
    for (std::size_t column = 0; column < cells.size(); ++column) {
      // An absent cell gets no setText call, while an empty text does.
      if (cells[column]) {
        list.setText(row, column, *cells[column]);
      }
    }
  }
}

}  // namespace varnel
