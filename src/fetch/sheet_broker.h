// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fetch/site_sheets.h"
#include "page/css/author_style.h"
#include "parser/page_answer.h"

namespace varnel {

// The page's linked sheets for a parser that has no network. Before the sandbox's filter,
// start() forks a fetcher that keeps the network (under a filter of its own: no program, no
// file changed) but only fetches what SiteSheets allows (the page's own site, within the
// bounds) and only for the one socket it shares with the parser; the confined parser asks it for
// each sheet through load(). So the parser gains no way to reach anything but the page's site, and
// reads every sheet's bytes under the filter.
class SheetBroker {
 public:
  SheetBroker(std::string pageUrl, SheetBounds bounds);
  ~SheetBroker();
  SheetBroker(const SheetBroker&) = delete;
  SheetBroker& operator=(const SheetBroker&) = delete;

  // Forks the fetcher. When that fails, every sheet asked for counts as missing, with why.
  void start();
  // The parser's side: href resolved against base (the page's address or base URL, or the
  // importing sheet's), fetched, decoded. Nothing when the sheet can't be had; it is then
  // among missing().
  std::optional<css::LoadedSheet> load(std::string_view href, std::string_view base);
  // load() for the style engine; the broker must outlive it.
  css::SheetLoader loader();
  // No more sheets: the fetcher ends.
  void finish();

  // The sheets that could not be had, as the answer names them.
  void reportMissing(PageAnswer& answer) const;

 private:
  void miss(std::string url, std::string reason);

  std::string pageUrl_;
  SheetBounds bounds_;
  int socket_ = -1;
  std::string unavailable_;  // why there is no fetcher to ask
  std::vector<PageAnswer::MissingSheet> missing_;
  std::size_t unnamed_ = 0;
};

}  // namespace varnel
