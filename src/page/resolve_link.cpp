// SPDX-License-Identifier: GPL-3.0-or-later
#include <curl/curl.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "infra/text.h"
#include "page/http_client.h"

namespace varnel {

namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const noexcept { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

struct CurlTextDeleter {
  void operator()(char* text) const noexcept { curl_free(text); }
};
using CurlText = std::unique_ptr<char, CurlTextDeleter>;

// One part of the address as libcurl gives it; empty when the address has none.
CurlText urlPart(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  return CurlText(curl_url_get(url, part, &text, 0) == CURLUE_OK ? text : nullptr);
}

bool isUrlSpace(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// What a browser's URL parser does to an href before anything else: leading and trailing
// C0 controls and spaces go, tabs and line breaks anywhere go.
std::string cleanHref(std::string_view href) {
  std::size_t begin = 0;
  std::size_t end = href.size();
  while (begin < end && isUrlSpace(href[begin])) {
    ++begin;
  }
  while (end > begin && isUrlSpace(href[end - 1])) {
    --end;
  }
  std::string out;
  out.reserve(end - begin);
  for (std::size_t i = begin; i < end; ++i) {
    if (href[i] != '\t' && href[i] != '\n' && href[i] != '\r') {
      out += href[i];
    }
  }
  return out;
}

bool hasScheme(std::string_view href) {
  const std::size_t colon = href.find(':');
  if (colon == std::string_view::npos || colon == 0) {
    return false;
  }
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = href[i];
    const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alpha && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))) {
      return false;
    }
  }
  return true;
}

bool isWebScheme(std::string_view href) {
  return startsWithIgnoringAsciiCase(href, "http:") ||
         startsWithIgnoringAsciiCase(href, "https:") || startsWithIgnoringAsciiCase(href, "ftp:");
}

// Percent-encodes what a browser encodes in a link (spaces, quotes, angle brackets, bytes
// outside ASCII as UTF-8) and, in web addresses, reads a backslash before the query as a
// slash, so that the result is the address a click on the link would open.
std::string encodeHref(std::string_view href, bool web) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(href.size());
  bool inQueryOrFragment = false;
  for (char ch : href) {
    const auto c = static_cast<unsigned char>(ch);
    if (ch == '?' || ch == '#') {
      inQueryOrFragment = true;
    }
    if (ch == '\\' && web && !inQueryOrFragment) {
      out += '/';
    } else if (c <= 0x20 || c >= 0x7F || ch == '"' || ch == '<' || ch == '>' || ch == '`' ||
               (!inQueryOrFragment && (ch == '{' || ch == '}'))) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    } else {
      out += ch;
    }
  }
  return out;
}

// A page has thousands of links against one base: parse the base once per thread and copy
// the parsed form for each link.
CURLU* parsedBaseUrl(const std::string& base) {
  thread_local std::string cachedBase;
  thread_local UrlHandle cachedUrl;
  if (!cachedUrl || cachedBase != base) {
    cachedUrl.reset(curl_url());
    cachedBase = base;
    if (cachedUrl && curl_url_set(cachedUrl.get(), CURLUPART_URL, base.c_str(),
                                  CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
      cachedUrl.reset();
    }
  }
  return cachedUrl.get();
}

// A relative path made only of characters that no step of the resolution changes, with no
// dot segment, no empty segment and no fragment: joining it to the base is plain
// concatenation, which is how nearly every link of the page looks.
bool isPlainRelativePath(std::string_view href) {
  if (href.empty() || href.front() == '?' || href.starts_with("//")) {
    return false;
  }
  const std::string_view path = href.substr(0, href.find('?'));
  for (char c : href) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       std::string_view("-._~/?=&+,;!$*()'").find(c) != std::string_view::npos;
    if (!plain) {
      return false;
    }
  }
  std::size_t begin = path.front() == '/' ? 1 : 0;
  for (;;) {
    const std::size_t end = std::min(path.find('/', begin), path.size());
    const std::string_view segment = path.substr(begin, end - begin);
    if (segment == "." || segment == ".." || (segment.empty() && end < path.size())) {
      return false;
    }
    if (end == path.size()) {
      return true;
    }
    begin = end + 1;
  }
}

// What the general resolution gives for the two plain shapes of link against one base: the
// text before a path from the root ("/a") and before a path from the base's folder ("a").
struct PlainPrefixes {
  std::string fromRoot;
  std::string fromFolder;
};

const PlainPrefixes* plainPrefixes(const std::string& base) {
  if (!isWebScheme(base)) {
    return nullptr;
  }
  struct Cached {
    std::string base;
    std::optional<PlainPrefixes> prefixes;
  };
  thread_local std::optional<Cached> cached;
  if (!cached || cached->base != base) {
    cached = Cached{base, std::nullopt};
    const std::string root = resolveLinkWithLibcurl(base, "/x");
    const std::string folder = resolveLinkWithLibcurl(base, "x");
    if (root != "/x" && root.ends_with("/x") && folder != "x" && folder.ends_with("/x")) {
      cached->prefixes =
          PlainPrefixes{root.substr(0, root.size() - 2), folder.substr(0, folder.size() - 1)};
    }
  }
  return cached->prefixes ? &*cached->prefixes : nullptr;
}

// libcurl leaves out a query or a fragment that is there but empty ("a?", "a#"); a browser
// keeps the "?" and the "#" of the link.
std::string withEmptyQueryAndFragment(std::string url, std::string_view href) {
  const std::size_t hash = href.find('#');
  const std::size_t mark = href.substr(0, hash).find('?');
  const bool emptyQuery = mark != std::string_view::npos && mark + 1 == std::min(hash, href.size());
  const bool emptyFragment = hash != std::string_view::npos && hash + 1 == href.size();
  const std::size_t urlHash = url.find('#');
  if (emptyQuery && url.substr(0, urlHash).find('?') == std::string::npos) {
    url.insert(url.begin() + static_cast<std::ptrdiff_t>(std::min(urlHash, url.size())), '?');
  }
  if (emptyFragment && url.find('#') == std::string::npos) {
    url += '#';
  }
  return url;
}

// A browser leaves out the port only where it is the default one of a scheme it knows
// (http, https, ws, wss, ftp); libcurl's own notion depends on the protocols it was built
// with, and it drops the ports of every other scheme it knows (ldap's 389, say).
bool hasDefaultPort(CURLU* url) {
  const CurlText scheme = urlPart(url, CURLUPART_SCHEME);
  const CurlText port = urlPart(url, CURLUPART_PORT);
  if (!scheme || !port) {
    return false;
  }
  static constexpr std::pair<std::string_view, std::string_view> kDefaultPorts[] = {
      {"http", "80"}, {"https", "443"}, {"ws", "80"}, {"wss", "443"}, {"ftp", "21"}};
  return std::any_of(std::begin(kDefaultPorts), std::end(kDefaultPorts), [&](const auto& known) {
    return known.first == scheme.get() && known.second == port.get();
  });
}

std::string withoutFragment(std::string_view url) {
  return std::string(url.substr(0, url.find('#')));
}

// Nothing when href does not resolve against base (either does not parse).
std::optional<std::string> resolvedWithLibcurl(const std::string& base, const std::string& href) {
  const std::string cleaned = cleanHref(href);
  const bool absolute = hasScheme(cleaned);
  const bool web = absolute ? isWebScheme(cleaned) : isWebScheme(base);
  const std::string encoded = encodeHref(cleaned, web);

  // libcurl resolves an empty reference and a bare fragment against the base's folder,
  // where a browser keeps the base document.
  if (!absolute && (encoded.empty() || encoded.front() == '#')) {
    if (parsedBaseUrl(base) == nullptr) return std::nullopt;
    return withoutFragment(base) + encoded;
  }

  UrlHandle url;
  if (absolute) {
    url.reset(curl_url());
  } else if (CURLU* parsedBase = parsedBaseUrl(base)) {
    url.reset(curl_url_dup(parsedBase));
  } else {
    return std::nullopt;
  }
  if (!url || curl_url_set(url.get(), CURLUPART_URL, encoded.c_str(), CURLU_NON_SUPPORT_SCHEME) !=
                  CURLUE_OK) {
    return std::nullopt;
  }
  // Host names are case-insensitive; a browser shows them in lower case.
  if (const CurlText host = urlPart(url.get(), CURLUPART_HOST)) {
    const std::string lower = asciiLowered(host.get());
    if (lower != host.get()) {
      curl_url_set(url.get(), CURLUPART_HOST, lower.c_str(), 0);
    }
  }
  if (hasDefaultPort(url.get())) {
    curl_url_set(url.get(), CURLUPART_PORT, nullptr, 0);
  }
  const CurlText result = urlPart(url.get(), CURLUPART_URL);
  if (!result) {
    return std::nullopt;
  }
  return withEmptyQueryAndFragment(result.get(), encoded);
}

}  // namespace

std::string resolveLink(const std::string& base, const std::string& href) {
  if (isPlainRelativePath(href)) {
    if (const PlainPrefixes* prefixes = plainPrefixes(base)) {
      return (href.front() == '/' ? prefixes->fromRoot : prefixes->fromFolder) + href;
    }
  }
  return resolveLinkWithLibcurl(base, href);
}

std::string resolveLinkWithLibcurl(const std::string& base, const std::string& href) {
  return resolvedWithLibcurl(base, href).value_or(href);
}

std::string documentBaseUrl(const std::string& documentUrl,
                            std::optional<std::string_view> baseHref) {
  if (!baseHref) return documentUrl;
  const std::string cleaned = cleanHref(*baseHref);
  // A base that would make every relative link a script or an inline document is ignored.
  if (cleaned.empty() || startsWithIgnoringAsciiCase(cleaned, "javascript:") ||
      startsWithIgnoringAsciiCase(cleaned, "data:")) {
    return documentUrl;
  }
  return resolvedWithLibcurl(documentUrl, cleaned).value_or(std::string());
}

}  // namespace varnel
