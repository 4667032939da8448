// SPDX-License-Identifier: GPL-3.0-or-later
#include "page/http_client.h"

#include <curl/curl.h>
#include <openssl/crypto.h>
#include <openssl/ssl.h>

#include <cstdio>
#include <exception>
#include <limits>
#include <mutex>
#include <new>
#include <string_view>
#include <utility>

#include "infra/text.h"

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

// Keeps a text when there is memory for it (a failure stands without its reason too).
void keepText(std::string& into, std::string_view what, std::string_view detail = {}) noexcept {
  try {
    into.assign(what).append(detail);
  } catch (const std::exception&) {
    into.clear();
  }
}

}  // namespace

struct HttpClient::Impl {
  DownloadLimits limits;
  CURL* handle = nullptr;
  std::string failure;
  std::string redirectTarget;
  std::string contentType;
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
  return get(url, impl_->limits);
}

std::optional<std::string> HttpClient::get(const std::string& url,
                                           const DownloadLimits& limits) noexcept {
  CURL* curl = impl_->handle;
  std::string& failure = impl_->failure;
  failure.clear();
  impl_->redirectTarget.clear();
  impl_->contentType.clear();
  if (curl == nullptr) {
    keepText(failure, "libcurl could not be initialised");
    return std::nullopt;
  }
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
      curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.totalTime.count())) ==
          CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &writeBody) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer) == CURLE_OK;
  if (!set) {
    keepText(failure, "libcurl refused an option");
    return std::nullopt;
  }
  if (const CURLcode code = curl_easy_perform(curl); code != CURLE_OK) {
    keepText(failure, curl_easy_strerror(code));
    return std::nullopt;
  }
  long status = 0;
  const bool answered = curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK;
  const char* contentType = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK &&
      contentType != nullptr) {
    keepText(impl_->contentType, contentType);
  }
  const char* redirect = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK &&
      redirect != nullptr) {
    keepText(impl_->redirectTarget, redirect);
  }
  if (!answered || status < 200 || status > 299) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%ld", status);
    keepText(failure, "HTTP status ", digits);
    return std::nullopt;
  }
  return std::optional<std::string>(std::move(transfer.body));
}

bool plainHttpOnly(std::string_view url, const std::function<const char*(const char*)>& getenv) {
  // The variables libcurl reads for an http address, and the one it leaves alone for fear of
  // a server's Proxy header (a CGI program's HTTP_PROXY), in case another libcurl reads it.
  for (const char* proxy : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) {
    const char* value = getenv(proxy);
    if (value != nullptr && *value != '\0') return false;
  }
  return startsWithIgnoringAsciiCase(url, "http://");
}

void setUpForPlainHttpOnly() {
  // Debian's libcurl4 speaks TLS through OpenSSL. Each of these steps is taken once in a
  // process, whichever way: libcurl's own set-up, which asks for all of them, finds them done.
  OPENSSL_init_ssl(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_LOAD_SSL_STRINGS |
                       OPENSSL_INIT_NO_LOAD_CRYPTO_STRINGS | OPENSSL_INIT_NO_ADD_ALL_CIPHERS |
                       OPENSSL_INIT_NO_ADD_ALL_DIGESTS,
                   nullptr);
}

const std::string& HttpClient::failure() const noexcept { return impl_->failure; }

const std::string& HttpClient::redirectTarget() const noexcept { return impl_->redirectTarget; }

const std::string& HttpClient::contentType() const noexcept { return impl_->contentType; }

}  // namespace varnel
