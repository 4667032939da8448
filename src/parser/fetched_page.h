// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parser/page_answer.h"
#include "parser/release_page.h"

namespace varnel {

// The program's side of one read of the page: the helper's answer behind the same loaded
// flag and readers as THTMLParser, so that what a refresh reads is what the helper read.
class FetchedPage : public ReleasePage {
 public:
  // A read that failed: not loaded, the readers leave their lists alone.
  FetchedPage() = default;
  explicit FetchedPage(PageAnswer answer);

  bool loaded() const noexcept override { return FLoaded; }
  void ReadTable77(TableSink& list) const override;
  void ReadTable81(TableSink& list) const override;
  void ReadReglamentTable(TableSink& list) const override;

  // For a page that is not loaded, answer().failure says why.
  const PageAnswer& answer() const noexcept { return answer_; }

 private:
  void read(PageTable table, TableSink& list) const;

  bool FLoaded = false;
  PageAnswer answer_;
};

}  // namespace varnel
