// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "page/html_document.h"
#include "page/html_parser.h"
#include "parser/release_table_url.h"
#include "support/http_server.h"

namespace varnel {
namespace {

using test::TestHttpServer;

// A transfer slower than 1000 bytes per second for one second is given up, so the stalled case
// below, which sends just 40 bytes before it pauses, ends quickly.
DownloadLimits quickLimits() {
  DownloadLimits limits;
  limits.connectTimeoutSeconds = 2;
  limits.lowSpeedLimitBytesPerSecond = 1000;
  limits.lowSpeedTimeSeconds = 1;
  return limits;
}

// "Бухгалтерия" in Windows-1251, under a page that claims to be UTF-8.
const std::string kPage =
    "<html><head><meta charset=\"utf-8\"></head><body>\r\n"
    "<table><tr><td id=\"name\">\xC1\xF3\xF5\xE3\xE0\xEB\xF2\xE5\xF0\xE8\xFF \x98</td></tr>"
    "</table>\r\n<table><tr><td></td></tr></table></body></html>\r\n";

TEST(THTMLParserDownloadTest, ALoadedParserKeepsThePageAndBuildsItsDocument) {
  TestHttpServer server;
  server.setResponse(200, kPage, {}, "text/html; charset=utf-8");

  THTMLParser parser(server.url("/table_renew/index.php"), quickLimits());

  EXPECT_TRUE(parser.loaded());
  // The text must equal the bytes as served: neither the charset in the header nor the one in the
  // meta tag may cause a conversion.
  EXPECT_EQ(parser.pageText(), kPage);
  ASSERT_NE(parser.document(), nullptr);
  EXPECT_EQ(parser.document()->tables().size(), 2u);
  // Reading the text and building the document work from the one download made by the constructor.
  EXPECT_EQ(server.requestCount(), 1u);
}

TEST(THTMLParserDownloadTest, AnEmptyPageIsLoadedWithoutTables) {
  TestHttpServer server;
  server.setResponse(200, "");

  THTMLParser parser(server.url(), quickLimits());

  // An empty page and a failed download both give an empty pageText(); loaded() and a non-null
  // document() are what tell them apart.
  EXPECT_TRUE(parser.loaded());
  EXPECT_EQ(parser.pageText(), "");
  ASSERT_NE(parser.document(), nullptr);
  EXPECT_TRUE(parser.document()->tables().empty());
}

TEST(THTMLParserDownloadTest, AFailedDownloadLeavesTheParserEmpty) {
  struct Case {
    const char* what;
    // The step takes the server as an argument because a redirect needs that server's own address
    // for its Location header.
    std::function<void(TestHttpServer&)> serve;
    // When set, the request goes to a closed port instead of the running server.
    bool refused;
  };
  const std::vector<Case> cases = {
      {"301",
       [](TestHttpServer& s) {
         s.setResponse(301, kPage, {{"Location", s.url("/target")}});
       },
       false},
      {"302",
       [](TestHttpServer& s) {
         s.setResponse(302, kPage, {{"Location", s.url("/target")}});
       },
       false},
      {"404 with a page", [](TestHttpServer& s) { s.setResponse(404, kPage); }, false},
      {"500 with a page", [](TestHttpServer& s) { s.setResponse(500, kPage); }, false},
      {"stalled mid-body",
       [](TestHttpServer& s) { s.setStalledResponse(kPage.substr(0, 40), kPage.substr(40), true); },
       false},
      {"closed port", [](TestHttpServer&) {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestHttpServer server;
    // The redirect target would answer with a good page, so a client that followed the redirect
    // would end up loaded and raise the count for this path.
    server.setHandler("/target", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(kPage, "text/html");
    });
    c.serve(server);
    const std::string url = c.refused ? test::closedPortUrl() : server.url("/page");

    THTMLParser parser(url, quickLimits());

    EXPECT_FALSE(parser.loaded());
    // The document is never built from a body that was refused.
    EXPECT_EQ(parser.pageText(), "");
    EXPECT_EQ(parser.document(), nullptr);
    EXPECT_EQ(server.requestCount("/target"), 0u);
  }
}

// ReleaseTableURL is one value for the whole process: put it and the environment back.
class ReleaseTableURLTest : public ::testing::Test {
 protected:
  // The address and the variable are saved separately, since the address in use need not match the
  // variable. The value is copied into a string because a later setenv may invalidate the pointer
  // from getenv.
  void SetUp() override {
    original_ = ReleaseTableURL();
    if (const char* value = std::getenv("VARNEL_RELEASE_URL")) {
      originalEnv_ = value;
    }
  }
  // The order matters: the old address goes back by way of the variable and a new init, and just
  // then is the variable itself restored. Restoring it first would make the init read that value
  // instead of the saved address.
  void TearDown() override {
    setenv("VARNEL_RELEASE_URL", original_.c_str(), 1);
    initReleaseTableURL();
    if (originalEnv_) {
      setenv("VARNEL_RELEASE_URL", originalEnv_->c_str(), 1);
    } else {
      unsetenv("VARNEL_RELEASE_URL");
    }
  }

  std::string original_;
  // An empty optional means the variable was not set, which has to be undone with unsetenv and not
  // by setting an empty string.
  std::optional<std::string> originalEnv_;
};

TEST_F(ReleaseTableURLTest, OnlyANonEmptyEnvironmentValueReplacesTheAddress) {
  unsetenv("VARNEL_RELEASE_URL");
  initReleaseTableURL();
  EXPECT_EQ(ReleaseTableURL(), original_);

  // A variable set to the empty string counts as not set, so the address stays as it was.
  setenv("VARNEL_RELEASE_URL", "", 1);
  initReleaseTableURL();
  EXPECT_EQ(ReleaseTableURL(), original_);

  setenv("VARNEL_RELEASE_URL", "http://127.0.0.1:8080/other.php", 1);
  EXPECT_EQ(ReleaseTableURL(), original_) << "the environment is read only by the init";
  initReleaseTableURL();
  EXPECT_EQ(ReleaseTableURL(), "http://127.0.0.1:8080/other.php");
}

TEST_F(ReleaseTableURLTest, TheDefaultParserDownloadsTheReleasePageOnce) {
  TestHttpServer server;
  server.setResponse(200, kPage);
  setenv("VARNEL_RELEASE_URL", server.url("/table_renew/index.php").c_str(), 1);
  // The init has to run before the parser is built, as the default constructor takes its address
  // from ReleaseTableURL() and setting the variable alone changes nothing.
  initReleaseTableURL();

  THTMLParser parser;

  EXPECT_TRUE(parser.loaded());
  EXPECT_EQ(parser.pageText(), kPage);
  EXPECT_EQ(server.requestCount("/table_renew/index.php"), 1u);
  // Together with the count for the path, a total of one shows that no other path was requested
  // either.
  EXPECT_EQ(server.requestCount(), 1u);
}

}  // namespace
}  // namespace varnel
