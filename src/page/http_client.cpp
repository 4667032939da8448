// SPDX-License-Identifier: GPL-3.0-or-later
#include "page/http_client.h"

#include <curl/curl.h>

#include <cstdio>
#include <exception>
#include <limits>
#include <mutex>
#include <new>
#include <string_view>
#include <utility>

namespace varnel {

namespace {

// curl_global_init is not thread-safe and must run once per process, before any handle.
bool globalInit() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  return ok;
}

struct Transfer {
  std::string body;
  std::size_t maxBodyBytes = 0;
};

// Collects the body; a short count makes libcurl abort the transfer.
std::size_t writeBody(char* data, std::size_t size, std::size_t count, void* userData) {
  auto* transfer = static_cast<Transfer*>(userData);
  const std::size_t bytes = size * count;
  // A body without a Content-Length (chunked, or closed by the server) is only caught here.
  if (bytes > transfer->maxBodyBytes - transfer->body.size()) {
    return 0;
  }
  try {
    transfer->body.append(data, bytes);
  } catch (const std::exception&) {
    // No exception may cross libcurl's C frames; a body we can't hold is not loaded.
    return 0;
  }
  return bytes;
}

// Keeps the reason when there is memory for it; the failure stands without one too.
void noteFailure(std::string& failure, std::string_view what,
                 std::string_view detail = {}) noexcept {
  try {
    failure.assign(what).append(detail);
  } catch (const std::exception&) {
    failure.clear();
  }
}

}  // namespace

struct HttpClient::Impl {
  DownloadLimits limits;
  CURL* handle = nullptr;
  std::string failure;
};

HttpClient::HttpClient(DownloadLimits limits) : impl_(std::make_unique<Impl>()) {
  impl_->limits = limits;
  if (globalInit()) {
    impl_->handle = curl_easy_init();
  }
}

HttpClient::~HttpClient() {
  if (impl_->handle != nullptr) {
    curl_easy_cleanup(impl_->handle);
  }
}

std::optional<std::string> HttpClient::get(const std::string& url) noexcept {
  CURL* curl = impl_->handle;
  std::string& failure = impl_->failure;
  failure.clear();
  if (curl == nullptr) {
    noteFailure(failure, "libcurl could not be initialised");
    return std::nullopt;
  }
  const DownloadLimits& limits = impl_->limits;
  Transfer transfer;
  transfer.maxBodyBytes = limits.maxBodyBytes;

  // A cap beyond what libcurl can express is no cap for it; the write callback still counts.
  const curl_off_t maxFileSize =
      limits.maxBodyBytes > static_cast<std::size_t>(std::numeric_limits<curl_off_t>::max())
          ? std::numeric_limits<curl_off_t>::max()
          : static_cast<curl_off_t>(limits.maxBodyBytes);

  // Every call starts from libcurl's defaults, so nothing of an earlier transfer carries over.
  curl_easy_reset(curl);
  bool set =
      curl_easy_setopt(curl, CURLOPT_URL, url.c_str()) == CURLE_OK &&
      // A page address must not lead us to file://, ftp:// and the like.
      curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L) == CURLE_OK &&
      // A redirect is an answer of its own and ends not loaded.
      curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
      // The bytes as sent: no Accept-Encoding asked, no Content-Encoding undone.
      curl_easy_setopt(curl, CURLOPT_HTTP_CONTENT_DECODING, 0L) == CURLE_OK &&
      // The download may run on a worker thread; signals would hit the whole program.
      curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, limits.connectTimeoutSeconds) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedLimitBytesPerSecond) ==
          CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedTimeSeconds) == CURLE_OK &&
      // An announced length over the cap is refused before the body comes.
      curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, maxFileSize) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &writeBody) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer) == CURLE_OK;
  if (!set) {
    noteFailure(failure, "libcurl refused an option");
    return std::nullopt;
  }
  if (const CURLcode code = curl_easy_perform(curl); code != CURLE_OK) {
    noteFailure(failure, curl_easy_strerror(code));
    return std::nullopt;
  }
  long status = 0;
  if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status < 200 ||
      status > 299) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%ld", status);
    noteFailure(failure, "HTTP status ", digits);
    return std::nullopt;
  }
  return std::optional<std::string>(std::move(transfer.body));
}

const std::string& HttpClient::failure() const noexcept { return impl_->failure; }

}  // namespace varnel
