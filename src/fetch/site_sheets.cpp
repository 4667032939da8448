// SPDX-License-Identifier: GPL-3.0-or-later
#include "fetch/site_sheets.h"

#include <curl/curl.h>

#include <memory>
#include <tuple>
#include <utility>

#include "infra/text.h"

namespace varnel {

namespace {

struct Origin {
  std::string scheme;
  std::string host;
  std::string port;
};

std::optional<Origin> originOf(const std::string& url) {
  const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), &curl_url_cleanup);
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    return std::nullopt;
  }
  Origin origin;
  for (auto [part, into, flags] :
       {std::tuple{CURLUPART_SCHEME, &origin.scheme, 0u},
        std::tuple{CURLUPART_HOST, &origin.host, 0u},
        std::tuple{CURLUPART_PORT, &origin.port, static_cast<unsigned>(CURLU_DEFAULT_PORT)}}) {
    char* text = nullptr;
    if (curl_url_get(parsed.get(), part, &text, flags) != CURLUE_OK) return std::nullopt;
    *into = asciiLowered(text);
    curl_free(text);
  }
  if (origin.scheme != "http" && origin.scheme != "https") return std::nullopt;
  return origin;
}

std::string bytesText(std::size_t bytes) { return std::to_string(bytes) + " bytes"; }

// Whether a transfer that timed out after `spent` of the `given` time (none: zero) ran out of
// that time, rather than of its connection or low-speed bounds. libcurl ends a timed transfer
// up to a millisecond early, on a clock of its own: the last hundredth counts as used up.
bool usedUp(std::chrono::milliseconds given, std::chrono::steady_clock::duration spent) {
  using std::chrono::milliseconds;
  return given > milliseconds(0) && spent >= given - given / 100 - milliseconds(1);
}

}  // namespace

bool sameSite(const std::string& url, const std::string& pageUrl) {
  const std::optional<Origin> a = originOf(url);
  const std::optional<Origin> b = originOf(pageUrl);
  return a && b && a->scheme == b->scheme && a->host == b->host && a->port == b->port;
}

SiteSheets::SiteSheets(std::string pageUrl, SheetBounds bounds)
    : pageUrl_(std::move(pageUrl)), bounds_(bounds), client_(bounds.transfer) {}

SheetFetch SiteSheets::fetch(const std::string& url) {
  auto refused = [](std::string why) { return SheetFetch{std::nullopt, std::move(why)}; };
  if (!sameSite(url, pageUrl_)) {
    return refused(originOf(url) ? "another site" : "not an http or https address");
  }
  if (sheets_ >= bounds_.maxSheets) {
    return refused("over " + std::to_string(bounds_.maxSheets) + " sheets");
  }
  const std::string overBytes = "over " + bytesText(bounds_.maxBytes) + " for all sheets";
  if (bytes_ >= bounds_.maxBytes) return refused(overBytes);
  ++sheets_;

  DownloadLimits limits = bounds_.transfer;
  limits.maxBodyBytes = bounds_.maxBytes - bytes_;
  std::string current = url;
  for (int redirects = 0;; ++redirects) {
    const auto began = std::chrono::steady_clock::now();
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(bounds_.deadline - began);
    if (outOfTime_ || left <= std::chrono::milliseconds(0)) {
      return refused("no time left within the page's deadline");
    }
    // A deadline past a day is none: libcurl gets no time bound.
    limits.totalTime = left < std::chrono::hours(24) ? left : std::chrono::milliseconds(0);
    if (std::optional<std::string> body = client_.get(current, limits)) {
      bytes_ += body->size();
      return SheetFetch{SheetBytes{current, client_.contentType(), std::move(*body)}, {}};
    }
    const std::string target = client_.redirectTarget();
    if (target.empty()) {
      // libcurl's words for a body over the cap, announced or counted.
      const std::string& failure = client_.failure();
      if (failure == curl_easy_strerror(CURLE_FILESIZE_EXCEEDED) ||
          failure == curl_easy_strerror(CURLE_WRITE_ERROR)) {
        return refused(overBytes);
      }
      if (failure == curl_easy_strerror(CURLE_OPERATION_TIMEDOUT) &&
          usedUp(limits.totalTime, std::chrono::steady_clock::now() - began)) {
        // The deadline is what ended it: no later sheet gets the millisecond that may be left.
        outOfTime_ = true;
        return refused("not had within the page's deadline");
      }
      return refused(failure);
    }
    if (!sameSite(target, pageUrl_)) return refused("redirected to another site");
    if (redirects == bounds_.maxRedirects) {
      return refused("over " + std::to_string(bounds_.maxRedirects) + " redirects");
    }
    current = target;
  }
}

}  // namespace varnel
