// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace varnel {

// Limits that keep a bad network or a hostile server from hanging the program or
// exhausting its memory.
struct DownloadLimits {
  long connectTimeoutSeconds = 30;
  long lowSpeedLimitBytesPerSecond = 1;
  long lowSpeedTimeSeconds = 60;
  std::size_t maxBodyBytes = 64u * 1024u * 1024u;
  // The whole transfer at most this long; zero: no bound but the ones above.
  std::chrono::milliseconds totalTime{0};
};

// One HTTP/1.1 client (libcurl easy handle). No redirect is followed, only a 2xx status
// counts, the body is kept byte for byte.
class HttpClient {
 public:
  explicit HttpClient(DownloadLimits limits = {});
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // The response body, or nothing on any failure. Never throws.
  std::optional<std::string> get(const std::string& url) noexcept;
  // The same within other limits than the client's own.
  std::optional<std::string> get(const std::string& url, const DownloadLimits& limits) noexcept;
  // Why the last get gave nothing: libcurl's error text or the HTTP status.
  const std::string& failure() const noexcept;
  // Of the last get's response: where a redirect leads (resolved, empty for any other
  // answer), and the Content-Type header (empty when there is none).
  const std::string& redirectTarget() const noexcept;
  const std::string& contentType() const noexcept;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Whether every transfer to the site of url is plain HTTP: an http address, and no proxy in
// the environment (looked up through getenv) that libcurl would go through instead, which
// may itself be reached over TLS.
bool plainHttpOnly(std::string_view url, const std::function<const char*(const char*)>& getenv);

// Before the first client of a process none of whose transfers uses TLS (plainHttpOnly):
// libcurl's TLS library is set up without what only TLS needs, the system's TLS configuration
// file, the error texts and the tables of ciphers and digests by name. That is most of what
// the helper touched at start before the first byte was asked for. TLS spoken later in the
// process would go without the system's configuration.
void setUpForPlainHttpOnly();

// Resolves a link of the page against the page's base URL; a link that can't be resolved
// (against an empty base, only an absolute one can) comes back as it is.
std::string resolveLink(const std::string& base, const std::string& href);
// The same through libcurl's URL parser for every link; resolveLink joins the plain links
// itself and gives what this gives for them.
std::string resolveLinkWithLibcurl(const std::string& base, const std::string& href);

// A document's base URL as Chromium takes it from the href of the document's first base
// element (baseHref; nothing when no base element has one): resolved against the document's
// own address; that address itself when the href is empty or a javascript: or data: address;
// empty when the href does not parse, so that no relative link of the document resolves.
std::string documentBaseUrl(const std::string& documentUrl,
                            std::optional<std::string_view> baseHref);

}  // namespace varnel
