// SPDX-License-Identifier: GPL-3.0-or-later
// The confined parser's sheets through the fetcher, in a forked child of the test that enters
// the helper's sandbox as the helper does.
#include "fetch/sheet_broker.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include "fetch/sandbox.h"
#include "support/http_server.h"

namespace varnel {
namespace {

using test::TestHttpServer;

// The child starts the broker, confines itself and runs `asks`; what it writes comes back.
std::string inConfinedChild(const std::string& pageUrl,
                            const std::function<std::string(SheetBroker&)>& asks) {
  int ends[2];
  if (::pipe(ends) != 0) return "no pipe";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ends[0]);
    SheetBroker broker(pageUrl, {});
    broker.start();
    std::string failure;
    if (!confineToOpenDescriptors(failure)) ::_exit(2);
    const std::string report = asks(broker);
    (void)!::write(ends[1], report.data(), report.size());
    ::_exit(0);
  }
  ::close(ends[1]);
  std::string report;
  char chunk[4096];
  for (ssize_t got; (got = ::read(ends[0], chunk, sizeof chunk)) > 0;) {
    report.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(ends[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    report += " (child ended with status " + std::to_string(status) + ")";
  }
  return report;
}

std::string described(const std::optional<css::LoadedSheet>& sheet) {
  return sheet ? sheet->url + " " + sheet->text + "\n" : "none\n";
}

std::string missingOf(const SheetBroker& broker) {
  PageAnswer answer;
  broker.reportMissing(answer);
  std::string out;
  for (const PageAnswer::MissingSheet& sheet : answer.missingSheets) {
    out += sheet.url + " (" + sheet.reason + ")\n";
  }
  return out + std::to_string(answer.unnamedMissingSheets) + " more\n";
}

TEST(SheetBroker, TheConfinedParserGetsTheSitesSheetsDecodedAndNothingElse) {
  TestHttpServer server;
  server.setResponse(404, "");
  auto serve = [&](const std::string& path, std::string body) {
    server.setHandler(path, [body](const httplib::Request&, httplib::Response& response) {
      response.set_content(body, "text/css");
    });
  };
  // "Б" in Windows-1251, the page's encoding.
  serve("/css/a.css", "@import \"b.css\"; td::after { content: '\xC1' }");
  serve("/css/b.css", "@charset \"utf-8\"; td { color: red }");
  const std::string page = server.url("/table_renew/index.php");
  const std::string otherSite = "http://localhost:" + std::to_string(server.port());

  const std::string report = inConfinedChild(page, [&](SheetBroker& broker) {
    std::string out =
        ::socket(AF_INET, SOCK_STREAM, 0) == -1 && errno == EPERM ? "no socket\n" : "a socket\n";
    out += described(broker.load("/css/a.css", ""));
    // An @import resolves against its sheet.
    out += described(broker.load("b.css", server.url("/css/a.css")));
    out += described(broker.load(otherSite + "/css/a.css", ""));
    out += described(broker.load("../missing.css", ""));
    return out + missingOf(broker);
  });

  EXPECT_EQ(report, "no socket\n" + server.url("/css/a.css") +
                        " @import \"b.css\"; td::after { content: '\xD0\x91' }\n" +
                        server.url("/css/b.css") + " @charset \"utf-8\"; td { color: red }\n" +
                        "none\n"
                        "none\n" +
                        otherSite + "/css/a.css (another site)\n" + server.url("/missing.css") +
                        " (HTTP status 404)\n"
                        "0 more\n");
  EXPECT_EQ(server.requestCount(), 3u);
}

TEST(SheetBroker, ThePageNamesSixteenMissingSheetsCountsTheRestAndCutsLongAddresses) {
  TestHttpServer server;
  const std::string report =
      inConfinedChild(server.url("/table_renew/index.php"), [&](SheetBroker& broker) {
        broker.load("http://other.example/" + std::string(600, 'x') + ".css", "");
        for (int i = 1; i < 20; ++i) broker.load("ftp://other.example/" + std::to_string(i), "");
        return missingOf(broker);
      });
  const std::string first = "http://other.example/" + std::string(512 - 21, 'x') + "\xE2\x80\xA6";
  ASSERT_EQ(report.substr(0, first.size() + 16), first + " (another site)\n") << report;
  EXPECT_NE(report.find("ftp://other.example/15 (not an http or https address)\n"),
            std::string::npos)
      << report;
  EXPECT_EQ(report.find("ftp://other.example/16 "), std::string::npos) << report;
  EXPECT_EQ(report.substr(report.size() - 7), "4 more\n");
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST(SheetBroker, WithoutAFetcherEverySheetIsMissingAndSaysWhy) {
  SheetBroker broker("http://127.0.0.1/", {});
  EXPECT_FALSE(broker.load("/a.css", ""));
  EXPECT_EQ(missingOf(broker), "http://127.0.0.1/a.css (no sheet fetcher started)\n0 more\n");
}

}  // namespace
}  // namespace varnel
