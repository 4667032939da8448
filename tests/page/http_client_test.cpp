// SPDX-License-Identifier: GPL-3.0-or-later
#include "page/http_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "support/http_server.h"
#include "support/temp_dir.h"

namespace varnel {
namespace {

using test::TestHttpServer;

// Short enough to keep the suite quick, long enough not to trip on a busy machine.
DownloadLimits quickLimits() {
  DownloadLimits limits;
  limits.connectTimeoutSeconds = 2;
  limits.lowSpeedTimeSeconds = 1;
  return limits;
}

// Windows-1251 bytes as the release page sends them: Cyrillic, the unassigned 0x98, CR/LF,
// a NUL and bytes that are not UTF-8.
const std::string kCp1251Page =
    std::string(
        "<html><head><meta charset=\"utf-8\"></head><body>\r\n"
        "<td>\xC1\xF3\xF5\xE3\xE0\xEB\xF2\xE5\xF0\xE8\xFF \x98\xB9</td>\r\n") +
    std::string(1, '\0') + "\xFF\xFE\x80</body></html>\r\n";

TEST(HttpClientTest, ReturnsTheBodyByteForByte) {
  TestHttpServer server;
  server.setResponse(200, kCp1251Page, {}, "text/html; charset=utf-8");
  HttpClient client(quickLimits());

  std::optional<std::string> body = client.get(server.url("/table_renew/index.php"));

  ASSERT_TRUE(body.has_value());
  EXPECT_EQ(*body, kCp1251Page);
  EXPECT_EQ(server.requestCount("/table_renew/index.php"), 1u);
}

TEST(HttpClientTest, DoesNotUndoAContentEncoding) {
  // Whatever a server claims to have compressed, the bytes come back as sent.
  TestHttpServer server;
  server.setResponse(200, kCp1251Page, {{"Content-Encoding", "gzip"}});

  std::optional<std::string> body = HttpClient(quickLimits()).get(server.url());

  ASSERT_TRUE(body.has_value());
  EXPECT_EQ(*body, kCp1251Page);
}

TEST(HttpClientTest, OnlyASuccessStatusLoadsAndNoRedirectIsFollowed) {
  struct Case {
    int status;
    bool loaded;
  };
  const std::vector<Case> cases = {
      {200, true},  {203, true},  {204, true},  {301, false}, {302, false}, {303, false},
      {307, false}, {308, false}, {404, false}, {500, false}, {503, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("status " + std::to_string(c.status));
    TestHttpServer server;
    server.setHandler("/target", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("the page behind the redirect", "text/html");
    });
    // 204 carries no body by definition; the others carry a page, which must not count.
    const std::string body = c.status == 204 ? "" : "<html><table></table></html>";
    server.setResponse(c.status, body, {{"Location", server.url("/target")}});

    std::optional<std::string> result = HttpClient(quickLimits()).get(server.url("/page"));

    EXPECT_EQ(result.has_value(), c.loaded);
    if (result) {
      EXPECT_EQ(*result, body);
    }
    EXPECT_EQ(server.requestCount("/page"), 1u);
    EXPECT_EQ(server.requestCount("/target"), 0u);
  }
}

TEST(HttpClientTest, UnreachableOrRefusedAddressesGiveNothing) {
  test::TempDir dir;
  const std::string localFile = dir.file("page.html");
  test::writeFile(localFile, kCp1251Page);

  const std::vector<std::string> urls = {
      test::closedPortUrl("/table_renew/index.php"),
      "http://varnel-no-such-host.invalid/table_renew/index.php",
      // Only http and https are spoken: an address can't make us read local files.
      "file://" + localFile,
      "not an address",
      "",
  };
  for (const std::string& url : urls) {
    SCOPED_TRACE(url);
    EXPECT_FALSE(HttpClient(quickLimits()).get(url).has_value());
  }
}

TEST(HttpClientTest, AStalledTransferIsAbandoned) {
  DownloadLimits limits = quickLimits();
  // libcurl averages the speed over a few seconds; a limit well above the bytes sent makes
  // the stall count from the first second.
  limits.lowSpeedLimitBytesPerSecond = 1000;

  for (bool chunked : {false, true}) {
    SCOPED_TRACE(chunked ? "chunked" : "with Content-Length");
    TestHttpServer server;
    // The page would be complete after the stall: a client that waits it out loads it.
    server.setStalledResponse("<html><body><table><tr><td>", "</td></tr></table></html>", chunked);

    EXPECT_FALSE(HttpClient(limits).get(server.url()).has_value());
  }
}

// Serves `size` bytes in 4 KiB chunks without a Content-Length.
TestHttpServer::Handler chunkedBody(std::size_t size) {
  return [size](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider(
        "text/html", [size](std::size_t offset, httplib::DataSink& sink) {
          if (offset >= size) {
            sink.done();
            return true;
          }
          const std::string chunk(std::min<std::size_t>(4096, size - offset), 'x');
          return sink.write(chunk.data(), chunk.size());
        });
  };
}

TEST(HttpClientTest, ABodyOverTheCapGivesNothing) {
  DownloadLimits limits = quickLimits();
  limits.maxBodyBytes = 64 * 1024;
  struct Case {
    bool chunked;
    std::size_t size;
    bool loaded;
  };
  const std::vector<Case> cases = {
      {false, limits.maxBodyBytes, true},      {false, limits.maxBodyBytes + 1, false},
      {false, 4 * limits.maxBodyBytes, false}, {true, limits.maxBodyBytes, true},
      {true, limits.maxBodyBytes + 1, false},  {true, 16 * limits.maxBodyBytes, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.chunked ? "chunked, " : "Content-Length, ") + std::to_string(c.size));
    TestHttpServer server;
    if (c.chunked) {
      server.setHandler(chunkedBody(c.size));
    } else {
      server.setResponse(200, std::string(c.size, 'x'));
    }

    std::optional<std::string> body = HttpClient(limits).get(server.url());

    ASSERT_EQ(body.has_value(), c.loaded);
    if (body) {
      EXPECT_EQ(body->size(), c.size);
    }
  }
}

TEST(HttpClientTest, ACapBeyondLibcurlsRangeStillDownloads) {
  DownloadLimits limits = quickLimits();
  limits.maxBodyBytes = std::numeric_limits<std::size_t>::max();
  TestHttpServer server;
  server.setResponse(200, "page");

  EXPECT_EQ(HttpClient(limits).get(server.url()), std::optional<std::string>("page"));
}

TEST(HttpClientTest, AClientStartsEachGetAfresh) {
  DownloadLimits limits = quickLimits();
  limits.maxBodyBytes = 1024;
  TestHttpServer server;
  server.setResponse(200, std::string(limits.maxBodyBytes + 1, 'x'));
  server.setHandler("/small", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("small", "text/html");
  });
  server.setHandler("/missing", [](const httplib::Request&, httplib::Response& response) {
    response.status = 404;
    response.set_content("not here", "text/html");
  });
  HttpClient client(limits);

  EXPECT_FALSE(client.get(server.url("/big")).has_value());
  EXPECT_EQ(client.get(server.url("/small")), std::optional<std::string>("small"));
  EXPECT_FALSE(client.get(server.url("/missing")).has_value());
  EXPECT_EQ(client.get(server.url("/small")), std::optional<std::string>("small"));
}

// Only an http address with no proxy anywhere in the environment is sure to need no TLS.
TEST(HttpClientTest, TransfersArePlainHttpOnlyForAnHttpAddressWithoutAProxy) {
  struct Case {
    const char* url;
    std::map<std::string, std::string> environment;
    bool plain;
  };
  const std::vector<Case> cases = {
      {"http://www.varnel.ru/table_renew/index.php", {{"HOME", "/root"}}, true},
      {"HTTP://127.0.0.1:8080/", {}, true},
      {"http://host/", {{"https_proxy", "https://proxy:443"}, {"no_proxy", "*"}}, true},
      {"http://host/", {{"http_proxy", ""}}, true},
      {"https://www.varnel.ru/", {}, false},
      {"www.varnel.ru/", {}, false},  // libcurl guesses the scheme
      {"ftp://host/", {}, false},
      {"http://host/", {{"http_proxy", "https://proxy:443"}}, false},
      {"http://host/", {{"HTTP_PROXY", "proxy:3128"}}, false},
      {"http://host/", {{"all_proxy", "socks5://proxy"}}, false},
      {"http://host/", {{"ALL_PROXY", "https://proxy"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const auto getenv = [&c](const char* name) -> const char* {
      const auto found = c.environment.find(name);
      return found == c.environment.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(plainHttpOnly(c.url, getenv), c.plain);
  }
}

}  // namespace
}  // namespace varnel
