// SPDX-License-Identifier: GPL-3.0-or-later
// The fetcher's rules for a page's linked sheets, against a real server on 127.0.0.1.
#include "fetch/site_sheets.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/fetch_helper.h"
#include "support/http_server.h"

namespace varnel {
namespace {

using namespace std::chrono_literals;
using test::TestHttpServer;

// Each test gets its own fixture and so its own server, which is why the request counts below can
// be exact: they start from zero and include nothing from another test.
class SiteSheetsTest : public ::testing::Test {
 protected:
  // The 404 is the answer for paths without a handler. The sheet at /a.css is only 20 bytes, so
  // fetching it repeatedly tests the limit on the number of sheets without coming near the limit
  // on bytes.
  SiteSheetsTest() {
    server.setResponse(404, "not here");
    serve("/a.css", "td { display: none }");
  }
  // The handler keeps its own copy of the body, because it runs when a request arrives, after this
  // call has returned and its parameters are gone.
  void serve(const std::string& path, std::string body) {
    server.setHandler(path, [body](const httplib::Request&, httplib::Response& response) {
      response.set_content(body, "text/css; charset=windows-1251");
    });
  }
  void redirect(const std::string& path, std::string target) {
    server.setHandler(path, [target](const httplib::Request&, httplib::Response& response) {
      response.status = 302;
      response.set_header("Location", target);
    });
  }
  std::string page() const { return server.url("/table_renew/index.php"); }

  TestHttpServer server;
};

TEST(SameSite, SchemeHostAndPortCountTheDefaultPortIncluded) {
  struct Case {
    const char* url;
    bool same;
  };
  // The capital in the host and the absent port are deliberate: the cases match it in other letter
  // case and with port 80 written out, while 8080 or another scheme makes a different site.
  const std::string page = "http://Example.org/table_renew/index.php";
  const std::vector<Case> cases = {
      {"http://example.org/a.css", true},
      {"http://EXAMPLE.ORG:80/x/b.css?v=1", true},
      {"https://example.org/a.css", false},
      {"http://example.org:8080/a.css", false},
      {"http://www.example.org/a.css", false},
      {"http://example.org.evil/a.css", false},
      {"ftp://example.org/a.css", false},
      {"data:text/css,td{}", false},
      {"/a.css", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sameSite(c.url, page), c.same) << c.url;
  }
  // The default port is written on the page's side this time, and it is 443 because the scheme is
  // https.
  EXPECT_TRUE(sameSite("https://example.org/a.css", "https://example.org:443/"));
}

TEST_F(SiteSheetsTest, ASheetOfThePagesSiteComesWithItsAddressAndType) {
  SiteSheets sheets(page(), {});
  const SheetFetch got = sheets.fetch(server.url("/a.css"));
  // Stops the test here on failure, since the lines below dereference the sheet.
  ASSERT_TRUE(got.sheet) << got.failure;
  EXPECT_EQ(got.sheet->url, server.url("/a.css"));
  EXPECT_EQ(got.sheet->bytes, "td { display: none }");
  EXPECT_EQ(got.sheet->contentType, "text/css; charset=windows-1251");
}

TEST_F(SiteSheetsTest, SheetsOfOtherSitesAndAddressesThatAreNotWebAreNotAskedFor) {
  SiteSheets sheets(page(), {});
  struct Case {
    std::string url;
    const char* failure;
  };
  const std::vector<Case> cases = {
      // The same server under another name is another site.
      {"http://localhost:" + std::to_string(server.port()) + "/a.css", "another site"},
      {"https://127.0.0.1:" + std::to_string(server.port()) + "/a.css", "another site"},
      {test::closedPortUrl("/a.css"), "another site"},
      {"file:///etc/hostname", "not an http or https address"},
      {"data:text/css,td{}", "not an http or https address"},
  };
  for (const Case& c : cases) {
    const SheetFetch got = sheets.fetch(c.url);
    EXPECT_FALSE(got.sheet) << c.url;
    EXPECT_EQ(got.failure, c.failure) << c.url;
  }
  // The localhost address leads to this same server, so a request sent before the site was
  // compared would show up in this count.
  EXPECT_EQ(server.requestCount(), 0u);
  // None of them counted: all eight are still there for the site.
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(sheets.fetch(server.url("/a.css")).sheet);
}

TEST_F(SiteSheetsTest, RedirectsAreFollowedOnlyWithinTheSite) {
  redirect("/moved.css", server.url("/a.css"));
  redirect("/away.css", "http://localhost:" + std::to_string(server.port()) + "/a.css");
  redirect("/loop.css", server.url("/loop.css"));
  SiteSheets sheets(page(), {});

  const SheetFetch moved = sheets.fetch(server.url("/moved.css"));
  ASSERT_TRUE(moved.sheet) << moved.failure;
  // The sheet carries the address it finally came from, not the one asked for.
  EXPECT_EQ(moved.sheet->url, server.url("/a.css"));
  EXPECT_EQ(moved.sheet->bytes, "td { display: none }");

  const SheetFetch away = sheets.fetch(server.url("/away.css"));
  EXPECT_FALSE(away.sheet);
  EXPECT_EQ(away.failure, "redirected to another site");
  // The one request is from /moved.css above. Had the redirect to localhost been followed, it
  // would have reached the same handler and made this two.
  EXPECT_EQ(server.requestCount("/a.css"), 1u) << "the other site's sheet was fetched";

  const SheetFetch loop = sheets.fetch(server.url("/loop.css"));
  EXPECT_FALSE(loop.sheet);
  EXPECT_EQ(loop.failure, "over 10 redirects");
  // The first request plus the ten redirects followed; the eleventh answer is again a redirect and
  // ends the fetch.
  EXPECT_EQ(server.requestCount("/loop.css"), 11u);
}

TEST_F(SiteSheetsTest, AFailedSheetIsRefusedWithItsStatusAndCountsAsOneOfTheEight) {
  SiteSheets sheets(page(), {});
  const SheetFetch missing = sheets.fetch(server.url("/missing.css"));
  EXPECT_FALSE(missing.sheet);
  EXPECT_EQ(missing.failure, "HTTP status 404");
  // With the 404 above, these seven use up the eight places.
  for (int i = 0; i < 7; ++i) EXPECT_TRUE(sheets.fetch(server.url("/a.css")).sheet) << i;

  const SheetFetch ninth = sheets.fetch(server.url("/a.css"));
  EXPECT_FALSE(ninth.sheet);
  EXPECT_EQ(ninth.failure, "over 8 sheets");
  // One missing sheet and seven good ones: the ninth was refused without asking the server.
  EXPECT_EQ(server.requestCount(), 8u);
}

TEST_F(SiteSheetsTest, AllSheetsTogetherHoldAtMostAMebibyte) {
  // 614400 bytes: one fits in 1048576 and leaves 434176, two would need 1228800.
  serve("/big.css", std::string(600 * 1024, 'x'));
  SiteSheets sheets(page(), {});
  EXPECT_TRUE(sheets.fetch(server.url("/big.css")).sheet);
  // The second would pass the mebibyte; it costs nothing, and a small one still fits.
  const SheetFetch second = sheets.fetch(server.url("/big.css"));
  EXPECT_FALSE(second.sheet);
  EXPECT_EQ(second.failure, "over 1048576 bytes for all sheets");
  EXPECT_TRUE(sheets.fetch(server.url("/a.css")).sheet);

  // A sheet without a length is cut where the mebibyte ends.
  server.setHandler("/chunked.css", [](const httplib::Request&, httplib::Response& response) {
    // The provider never signals an end, so only the reader can stop the transfer. By now 434156
    // bytes remain, which the seventh chunk of 65536 passes at 458752.
    response.set_chunked_content_provider("text/css", [](std::size_t, httplib::DataSink& sink) {
      const std::string chunk(64 * 1024, 'y');
      return sink.write(chunk.data(), chunk.size());
    });
  });
  const SheetFetch endless = sheets.fetch(server.url("/chunked.css"));
  EXPECT_FALSE(endless.sheet);
  EXPECT_EQ(endless.failure, "over 1048576 bytes for all sheets");
}

TEST_F(SiteSheetsTest, NoSheetIsHadPastThePagesDeadline) {
  test::serveTrickle(server);
  SheetBounds bounds;
  // A fixed instant shared by all fetches of the object, not an allowance for each one. The steady
  // clock keeps it unaffected by changes to the system time.
  bounds.deadline = std::chrono::steady_clock::now() + 1500ms;
  SiteSheets sheets(page(), bounds);

  const SheetFetch slow = sheets.fetch(server.url("/slow.css"));
  EXPECT_FALSE(slow.sheet);
  EXPECT_EQ(slow.failure, "not had within the page's deadline");
  // The slow sheet has used up the time, so even a sheet the server would answer at once is
  // refused, with a failure text that differs from that of a fetch cut off midway.
  const SheetFetch later = sheets.fetch(server.url("/a.css"));
  EXPECT_FALSE(later.sheet);
  EXPECT_EQ(later.failure, "no time left within the page's deadline");
}

}  // namespace
}  // namespace varnel
