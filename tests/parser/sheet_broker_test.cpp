// SPDX-License-Identifier: GPL-3.0-or-later
// The confined parser's sheets through the fetcher, in a forked child of the test that enters
// the helper's sandbox as the helper does.
#include "fetch/sheet_broker.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fetch/fetcher_sandbox.h"
#include "fetch/sandbox.h"
#include "support/forked_child.h"
#include "support/http_server.h"

namespace varnel {
namespace {

using test::TestHttpServer;

std::string pageOf(const std::string& site) { return site + "/table_renew/index.php"; }

// A child that starts the broker for a page on the test's server, confines itself as the
// helper does and runs `asks`; what it returns is the report. It is forked before the server
// starts its threads (the sanitizers' allocator has no fork handler, and the broker forks
// again), so the child learns the server's address ("http://127.0.0.1:PORT") only once it is
// up: report(site) sends it.
class ConfinedChild {
 public:
  using Asks = std::function<std::string(SheetBroker& broker, const std::string& site)>;

  explicit ConfinedChild(const Asks& asks)
      : child_([asks](const test::ForkedChild::Side& side) {
          const std::string& site = side.input();
          if (site.empty()) ::_exit(3);
          SheetBroker broker(pageOf(site), {});
          broker.start();
          std::string failure;
          if (!confineToOpenDescriptors(failure)) ::_exit(2);
          side.report(asks(broker, site));
        }) {}

  std::string report(const std::string& site) { return child_.finish(site); }

 private:
  test::ForkedChild child_;
};

// The test server under another name: another site.
std::string otherSiteOf(const std::string& site) {
  return "http://localhost" + site.substr(site.rfind(':'));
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
  ConfinedChild child([](SheetBroker& broker, const std::string& site) {
    std::string out =
        ::socket(AF_INET, SOCK_STREAM, 0) == -1 && errno == EPERM ? "no socket\n" : "a socket\n";
    out += described(broker.load("/css/a.css", pageOf(site)));
    // An @import resolves against its sheet.
    out += described(broker.load("b.css", site + "/css/a.css"));
    out += described(broker.load(otherSiteOf(site) + "/css/a.css", pageOf(site)));
    out += described(broker.load("../missing.css", pageOf(site)));
    return out + missingOf(broker);
  });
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

  const std::string report = child.report(server.url(""));

  EXPECT_EQ(report, "no socket\n" + server.url("/css/a.css") +
                        " @import \"b.css\"; td::after { content: '\xD0\x91' }\n" +
                        server.url("/css/b.css") + " @charset \"utf-8\"; td { color: red }\n" +
                        "none\n"
                        "none\n" +
                        otherSiteOf(server.url("")) + "/css/a.css (another site)\n" +
                        server.url("/missing.css") +
                        " (HTTP status 404)\n"
                        "0 more\n");
  EXPECT_EQ(server.requestCount(), 3u);
}

TEST(SheetBroker, ThePageNamesSixteenMissingSheetsCountsTheRestAndCutsLongAddresses) {
  ConfinedChild child([](SheetBroker& broker, const std::string&) {
    broker.load("http://other.example/" + std::string(600, 'x') + ".css", "");
    for (int i = 1; i < 20; ++i) broker.load("ftp://other.example/" + std::to_string(i), "");
    return missingOf(broker);
  });
  TestHttpServer server;
  const std::string report = child.report(server.url(""));
  const std::string first = "http://other.example/" + std::string(512 - 21, 'x') + "\xE2\x80\xA6";
  ASSERT_EQ(report.substr(0, first.size() + 16), first + " (another site)\n") << report;
  EXPECT_NE(report.find("ftp://other.example/15 (not an http or https address)\n"),
            std::string::npos)
      << report;
  EXPECT_EQ(report.find("ftp://other.example/16 "), std::string::npos) << report;
  EXPECT_EQ(report.substr(report.size() - 7), "4 more\n");
  EXPECT_EQ(server.requestCount(), 0u);
}

// The reply of a sheet that takes nearly all the bytes the sheets may have, with a header a
// server made long, still reaches the parser, and the fetcher answers on.
TEST(SheetBroker, ASheetAtTheByteBoundWithALongContentTypeArrives) {
  ConfinedChild child([](SheetBroker& broker, const std::string& site) {
    const std::optional<css::LoadedSheet> big = broker.load("/big.css", site);
    std::string out = big ? std::to_string(big->text.size()) + " bytes\n" : "none\n";
    out += described(broker.load("/big.css", site));
    return out + missingOf(broker);
  });
  TestHttpServer server;
  server.setHandler("/big.css", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(std::string(1024 * 1024 - 64, 'x'),
                         "text/css; charset=utf-8; x=" + std::string(20000, 'a'));
  });

  const std::string report = child.report(server.url(""));

  EXPECT_EQ(report, "1048512 bytes\nnone\n" + server.url("/big.css") +
                        " (over 1048576 bytes for all sheets)\n0 more\n");
}

// Each check is one letter: 'y' when the call did what the fetcher's filter means.
TEST(SheetBroker, TheFetcherReachesTheNetworkButStartsNoProgramAndChangesNoFile) {
  const std::string dir = ::testing::TempDir() + "fetcher-" + std::to_string(::getpid());
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  const std::string file = dir + "/kept";
  ::close(::open(file.c_str(), O_WRONLY | O_CREAT, 0600));
  test::ForkedChild child([&file, &dir](const test::ForkedChild::Side& side) {
    std::string failure;
    if (!confineFetcher(failure)) ::_exit(2);
    auto report = [&](bool ok) { side.report(ok ? "y" : "n"); };
    auto refused = [](long result) { return result == -1 && errno == EPERM; };
    const int readable = ::open(file.c_str(), O_RDONLY);
    report(readable >= 0);
    addrinfo* found = nullptr;
    report(::getaddrinfo("localhost", "80", nullptr, &found) == 0);
    report(::socket(AF_INET, SOCK_STREAM, 0) >= 0);
    report(refused(::open(file.c_str(), O_WRONLY)));
    report(refused(::open(file.c_str(), O_RDWR)));
    report(refused(::open(file.c_str(), O_RDONLY | O_TRUNC)));
    report(refused(::open((file + "2").c_str(), O_RDONLY | O_CREAT, 0600)));
    report(refused(::openat(AT_FDCWD, file.c_str(), O_WRONLY | O_APPEND)));
    report(refused(::unlink(file.c_str())));
    report(refused(::rename(file.c_str(), (file + "3").c_str())));
    report(refused(::mkdir((dir + "/d").c_str(), 0700)));
    report(refused(::symlink(file.c_str(), (file + "4").c_str())));
    report(refused(::chmod(file.c_str(), 0777)));
    char* const argv[] = {const_cast<char*>("/bin/true"), nullptr};
    report(refused(::execv("/bin/true", argv)));
  });
  const std::string results = child.finish();
  // A file read, a name resolved, a socket; then every write, change and program refused.
  EXPECT_EQ(results, "yyyyyyyyyyyyyy");
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    left.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{"kept"});
  std::filesystem::remove_all(dir);
}

TEST(SheetBroker, WithoutAFetcherEverySheetIsMissingAndSaysWhy) {
  SheetBroker broker("http://127.0.0.1/", {});
  EXPECT_FALSE(broker.load("/a.css", "http://127.0.0.1/"));
  EXPECT_EQ(missingOf(broker), "http://127.0.0.1/a.css (no sheet fetcher started)\n0 more\n");
}

}  // namespace
}  // namespace varnel
