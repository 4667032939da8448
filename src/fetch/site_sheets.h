// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "page/http_client.h"

namespace varnel {

// What the page's linked sheets may cost together, as a browser would fetch them for it.
struct SheetBounds {
  std::size_t maxSheets = 8;
  std::size_t maxBytes = 1024u * 1024u;
  // Redirects of one sheet, each within the page's site.
  int maxRedirects = 10;
  // No transfer runs past this.
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
  // Connection and low-speed bounds of each transfer; its size and time come from the above.
  DownloadLimits transfer;
};

// A sheet as the network gave it.
struct SheetBytes {
  std::string url;  // after redirects
  std::string contentType;
  std::string bytes;
};

// The bytes of a sheet, or nothing and why not, in a few words.
struct SheetFetch {
  std::optional<SheetBytes> sheet;
  std::string failure;
};

// Same scheme, host and port (the scheme's default when none is written), http or https.
bool sameSite(const std::string& url, const std::string& pageUrl);

// Fetches the sheets of one page's own site, within the bounds: a sheet of another site, one
// past the count, the bytes or the time, and one redirected off the site is refused. Each
// sheet asked for within the site counts, whether it loads or not; one that fails costs no
// bytes. Runs where the network is: outside the sandbox.
class SiteSheets {
 public:
  SiteSheets(std::string pageUrl, SheetBounds bounds);

  SheetFetch fetch(const std::string& url);

 private:
  std::string pageUrl_;
  SheetBounds bounds_;
  HttpClient client_;
  std::size_t sheets_ = 0;
  std::size_t bytes_ = 0;
  bool outOfTime_ = false;  // a transfer ended at the deadline
};

}  // namespace varnel
