// SPDX-License-Identifier: GPL-3.0-or-later
// Reads through the helper process, as the program makes them: the real varnel-fetch, and
// small scripts that stand in for a helper gone wrong.
#include "parser/page_fetch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "fetch/sandbox.h"
#include "page/html_document.h"
#include "page/html_parser.h"
#include "parser/release_table_url.h"
#include "releases/release_table.h"
#include "support/fetch_helper.h"
#include "support/http_server.h"
#include "support/release_page.h"
#include "support/table_cells.h"
#include "support/temp_dir.h"

namespace varnel {
namespace {

using namespace std::chrono_literals;
using test::TempDir;
using test::TestHttpServer;

std::string fixture(const std::string& name) {
  return std::string(VARNEL_TEST_DATA_DIR) + "/pages/" + name;
}

using Tables = test::ReadTables;

class PageFetchTest : public ::testing::Test {
 protected:
  std::unique_ptr<FetchedPage> fetch(const FetchRequest& request) {
    PollWaiter waiter;
    return fetchPage(request, waiter);
  }
  std::string log() const {
    return std::filesystem::exists(dir.file("log.log")) ? test::readFile(dir.file("log.log")) : "";
  }
  // A stand-in helper: a shell script.
  std::string script(const std::string& name, const std::string& body) {
    const std::string path = dir.file(name);
    test::writeFile(path, "#!/bin/sh\n" + body + "\n");
    ::chmod(path.c_str(), 0700);
    return path;
  }

  TempDir dir;
  test::CurrentDirectory cwd{dir.path()};
};

TEST_F(PageFetchTest, APageReadByTheHelperGivesTheTablesOfTheReadersInProcess) {
  TestHttpServer server;
  for (const char* name : {"release_page.html", "small_tables.html"}) {
    SCOPED_TRACE(name);
    const std::string bytes = test::readFile(fixture(name));
    THTMLParser inProcess(THTMLParser::NoDownload{});
    ASSERT_TRUE(inProcess.LoadDocument(bytes));
    const Tables expected(inProcess);
    ASSERT_GT(expected.tl77.rowCount() + expected.reglament.rowCount() + expected.tl81.rowCount(),
              0u);

    const auto fromFile =
        fetch(fileRequest(test::builtFetchHelper(), fixture(name), ReleaseTableURL()));
    ASSERT_TRUE(fromFile->loaded()) << log();
    EXPECT_TRUE(Tables(*fromFile) == expected);

    // Downloaded, relative links resolve against the page's own address.
    server.setResponse(200, bytes);
    const std::string url = server.url("/table_renew/index.php");
    THTMLParser downloaded(url);
    const auto viaHelper = fetch(downloadRequest(test::builtFetchHelper(), url));
    ASSERT_TRUE(viaHelper->loaded()) << log();
    EXPECT_TRUE(Tables(*viaHelper) == Tables(downloaded));
  }
  EXPECT_EQ(log(), "");
}

TEST_F(PageFetchTest, APageWithoutTablesIsLoadedAndEachReaderLogsItsLine) {
  const std::string page = dir.file("no-tables.html");
  test::writeFile(page, "<html><body><p>Сервис недоступен</p></body></html>");
  const auto read = fetch(fileRequest(test::builtFetchHelper(), page, ReleaseTableURL()));
  ASSERT_TRUE(read->loaded());

  ReleaseTable kept(TableLayout::Platform);
  kept.setCell(kept.appendRow(), 0, "old");
  read->ReadTable77(kept);
  EXPECT_EQ(kept.rowCount(), 0u) << "a loaded page clears the list";
  Tables tables(*read);
  const std::string line = "Fail retriewe Fdoc.all.tags(\"table\") at line 46\r\n";
  EXPECT_EQ(log(), line + line + line + line);
}

TEST_F(PageFetchTest, AFailedDownloadIsNotLoadedAndLeavesTheLogAsItWas) {
  TestHttpServer server;
  server.setResponse(404, "<table><tr><td>x</td></tr></table>");
  server.setHandler("/moved", [&](const httplib::Request&, httplib::Response& response) {
    response.status = 302;
    response.set_header("Location", server.url("/page"));
  });
  const std::string earlier = "an earlier line\r\nno line end";
  const std::string helper = test::builtFetchHelper();
  struct Case {
    const char* what;
    std::string url;
    const char* failure;
  };
  const std::vector<Case> cases = {
      {"an HTTP error", server.url("/page"), "HTTP status 404"},
      {"a redirect", server.url("/moved"), "HTTP status 302"},
      {"a closed port", test::closedPortUrl(), "Couldn't connect"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::writeFile(dir.file("log.log"), earlier);
    const auto read = fetch(downloadRequest(helper, c.url));
    EXPECT_FALSE(read->loaded());
    EXPECT_NE(read->answer().failure.find(c.failure), std::string::npos) << read->answer().failure;
    ReleaseTable kept(TableLayout::Platform);
    kept.setCell(kept.appendRow(), 0, "old");
    read->ReadTable77(kept);
    EXPECT_EQ(kept.rowCount(), 1u);
    EXPECT_EQ(log(), earlier);
  }
}

TEST_F(PageFetchTest, AFailedReadIsNotLoadedLeavesTheListsAloneAndLogsWhy) {
  TestHttpServer server;
  PageAnswer valid;
  valid.loaded = true;
  test::writeFile(dir.file("answer"), encodePageAnswer(valid));
  const std::string answer = test::readFile(dir.file("answer"));

  struct Case {
    const char* what;
    FetchRequest request;
    const char* logged;
  };
  const std::string helper = test::builtFetchHelper();
  std::vector<Case> cases = {
      {"no helper", downloadRequest("", server.url()), "no varnel-fetch beside the program"},
      {"a helper that is not there", downloadRequest(dir.file("gone"), server.url()),
       "cannot start"},
      {"garbage", downloadRequest(script("garbage", "echo '<html>garbage</html>'"), ""),
       "a malformed answer from varnel-fetch: expected \"varnel-page-answer "},
      {"half an answer",
       downloadRequest(script("half", "head -c " + std::to_string(answer.size() / 2) + " " +
                                          dir.file("answer")),
                       ""),
       "a malformed answer"},
      {"killed", downloadRequest(script("killed", "kill -9 $$"), ""),
       "varnel-fetch ended by signal 9 (SIGKILL) after"},
      {"a complete answer, then a failure",
       downloadRequest(script("fails", "cat " + dir.file("answer") + "; exit 3"), ""),
       "varnel-fetch exited with status 3 after"},
      {"an answer over the cap", downloadRequest(script("flood", "exec cat /dev/zero"), ""),
       "an answer over 67108864 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir.file("log.log"));
    const auto read = fetch(c.request);
    EXPECT_FALSE(read->loaded());
    ReleaseTable kept(TableLayout::Platform);
    kept.setCell(kept.appendRow(), 0, "old");
    read->ReadTable77(kept);
    EXPECT_EQ(kept.rowCount(), 1u);
    const std::string line = log();
    EXPECT_EQ(line.rfind("Page read: ", 0), 0u) << line;
    EXPECT_NE(line.find(c.logged), std::string::npos) << line;
    EXPECT_EQ(line.find("\r\n"), line.size() - 2) << "one line";
  }
}

TEST_F(PageFetchTest, EachStyleSheetThatCouldNotBeHadIsNamedInTheLog) {
  PageAnswer answer;
  answer.loaded = true;
  answer.tables[0] = {{"Бухгалтерия", "7.70.500", "01.02.2024", std::nullopt, std::nullopt}};
  answer.missingSheets = {{"http://127.0.0.1/a.css", "HTTP status 404"},
                          {"http://other.example/b.css", "another site"}};
  answer.unnamedMissingSheets = 2;
  test::writeFile(dir.file("answer"), encodePageAnswer(answer));
  test::writeFile(dir.file("log.log"), "earlier\r\n");

  const auto read = fetch(downloadRequest(script("sheets", "cat " + dir.file("answer")), ""));

  ASSERT_TRUE(read->loaded());
  EXPECT_EQ(read->answer(), answer);
  EXPECT_EQ(log(),
            "earlier\r\n"
            "Page read: style sheet not loaded: http://127.0.0.1/a.css (HTTP status 404)\r\n"
            "Page read: style sheet not loaded: http://other.example/b.css (another site)\r\n"
            "Page read: 2 more style sheets not loaded\r\n");
}

// Until the style engine reads the cascade, nothing asks for a linked sheet.
bool theStyleEngineAsksForLinkedSheets() {
  bool asked = false;
  HtmlDocument::parse("<link rel=stylesheet href=a.css><table></table>",
                      [&](std::string_view, std::string_view) -> std::optional<css::LoadedSheet> {
                        asked = true;
                        return std::nullopt;
                      });
  return asked;
}

TEST_F(PageFetchTest, TheHelperFetchesTheSitesLinkedSheetsAndTheProgramNamesTheOthers) {
  if (!theStyleEngineAsksForLinkedSheets()) {
    GTEST_SKIP() << "the style engine does not ask for linked sheets yet";
  }
  TestHttpServer server;
  const std::string otherSite = "http://localhost:" + std::to_string(server.port());
  server.setHandler("/a.css", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("td { color: red }", "text/css");
  });
  server.setHandler("/away.css", [&](const httplib::Request&, httplib::Response& response) {
    response.status = 301;
    response.set_header("Location", otherSite + "/a.css");
  });
  server.setHandler("/table_renew/index.php",
                    [&](const httplib::Request&, httplib::Response& response) {
                      response.set_content(
                          "<html><head><link rel=stylesheet href=\"/a.css\">"
                          "<link rel=stylesheet href=\"" +
                              otherSite +
                              "/a.css\">"
                              "<link rel=stylesheet href=\"missing.css\">"
                              "<link rel=stylesheet href=\"/away.css\"></head>"
                              "<body><table><tr><td>x</td></tr></table></body></html>",
                          "text/html");
                    });
  server.setResponse(404, "");

  const auto read =
      fetch(downloadRequest(test::builtFetchHelper(), server.url("/table_renew/index.php")));

  ASSERT_TRUE(read->loaded()) << log();
  EXPECT_EQ(log(), "Page read: style sheet not loaded: " + otherSite + "/a.css (another site)\r\n" +
                       "Page read: style sheet not loaded: " +
                       server.url("/table_renew/missing.css") + " (HTTP status 404)\r\n" +
                       "Page read: style sheet not loaded: " + server.url("/away.css") +
                       " (redirected to another site)\r\n");
  EXPECT_EQ(server.requestCount("/a.css"), 1u);
}

TEST_F(PageFetchTest, ASheetThatTricklesLeavesThePageItsDeadline) {
  if (!theStyleEngineAsksForLinkedSheets()) {
    GTEST_SKIP() << "the style engine does not ask for linked sheets yet";
  }
  TestHttpServer server;
  test::serveTrickle(server);
  server.setHandler("/page", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("<link rel=stylesheet href=slow.css><table><tr><td>x</td></tr></table>",
                         "text/html");
  });
  FetchRequest request = downloadRequest(test::builtFetchHelper(), server.url("/page"));
  request.bounds.deadline = 4s;

  const auto read = fetch(request);

  ASSERT_TRUE(read->loaded()) << log();
  EXPECT_EQ(log(), "Page read: style sheet not loaded: " + server.url("/slow.css") +
                       " (not had within the page's deadline)\r\n");
}

TEST_F(PageFetchTest, TheDeadlineEndsAReadFromAServerThatTrickles) {
  TestHttpServer server;
  test::serveTrickle(server);
  FetchRequest request = downloadRequest(test::builtFetchHelper(), server.url());
  request.bounds.deadline = 3s;

  const auto read = fetch(request);

  EXPECT_FALSE(read->loaded());
  EXPECT_NE(log().find("varnel-fetch killed after"), std::string::npos) << log();
  EXPECT_NE(log().find("no complete answer within the deadline of 3 s"), std::string::npos);
  // The helper is gone and reaped.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST_F(PageFetchTest, DeeplyNestedTablesAreReadWithinTheHelpersBounds) {
  std::string page;
  for (int i = 0; i < 20000; ++i) page += "<table><tr><td>";
  test::writeFile(dir.file("nested.html"), page);
  const auto read =
      fetch(fileRequest(test::builtFetchHelper(), dir.file("nested.html"), ReleaseTableURL()));
  EXPECT_TRUE(read->loaded()) << log();
}

// A page whose style is over the reader's bounds, as soon as its sheet is read or only once the
// readers match it: the helper answers with the bound, as for any page it cannot read.
TEST_F(PageFetchTest, APageWhoseStyleIsOverTheBoundsIsAnsweredWithTheBound) {
  test::PageItems items;
  items.t77 = {{"01.02.2024", "accounting", "7.70.1", std::nullopt}};
  std::string deep;
  for (int i = 0; i < 1500; ++i) deep += "<div>";
  std::string rules;
  while (rules.size() < 70000 * 3) rules += "a{}";
  std::string universal;
  for (int i = 0; i < 60000; ++i) universal += "*{float:left}";
  const struct {
    std::string sheet;
    const char* failure;
  } cases[] = {
      {rules, "style sheet: more than 65536 rules"},
      {universal, "style sheet: matching the selectors takes more than 20000000 tries"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failure);
    std::string page = test::releasePageBytes(items);
    page.insert(page.find("</head>"), "<style>" + c.sheet + "</style>");
    page.insert(page.find("<body>") + 6, deep);
    test::writeFile(dir.file("styled.html"), page);
    const auto read =
        fetch(fileRequest(test::builtFetchHelper(), dir.file("styled.html"), ReleaseTableURL()));
    EXPECT_FALSE(read->loaded());
    EXPECT_EQ(read->answer().failure, c.failure);
  }
}

// The helper that has read its page and written part of an answer nobody reads yet is
// blocked in write(), confined: the state it parsed in.
TEST_F(PageFetchTest, TheHelperParsesWithoutPrivilegesDescriptorsOrSystemCallsBeyondItsNeeds) {
  test::PageItems items;
  for (int i = 0; i < 3000; ++i) {
    items.t77.push_back({"01.01.2024", "Product " + std::to_string(i), "1.0", std::nullopt});
  }
  test::writeFile(dir.file("page.html"), test::releasePageBytes(items));

  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(ends[1], STDOUT_FILENO);
    const int in = ::open(dir.file("page.html").c_str(), O_RDONLY);
    ::dup2(in, STDIN_FILENO);
    const std::string helper = test::builtFetchHelper();
    ::execl(helper.c_str(), helper.c_str(), "--stdin", "http://127.0.0.1/", nullptr);
    ::_exit(127);
  }
  ::close(ends[1]);
  const std::string proc = "/proc/" + std::to_string(pid);
  auto status = [&] {
    try {
      return test::readFile(proc + "/status");
    } catch (const std::exception&) {
      return std::string();
    }
  };
  std::string seen;
  for (int i = 0; i < 3000 && seen.find("Seccomp:\t2") == std::string::npos; ++i) {
    std::this_thread::sleep_for(10ms);
    seen = status();
  }
  EXPECT_NE(seen.find("Seccomp:\t2"), std::string::npos) << seen;
  EXPECT_NE(seen.find("NoNewPrivs:\t1"), std::string::npos);
  std::vector<std::string> fds;
  for (const auto& entry : std::filesystem::directory_iterator(proc + "/fd")) {
    fds.push_back(entry.path().filename().string());
  }
  std::sort(fds.begin(), fds.end());
  EXPECT_EQ(fds, (std::vector<std::string>{"0", "1", "2"}));
  const std::string limits = test::readFile(proc + "/limits");
  EXPECT_NE(limits.find("Max cpu time              60                   60"), std::string::npos)
      << limits;
#ifndef VARNEL_SANITIZED
  EXPECT_NE(limits.find("Max address space         1073741824           1073741824"),
            std::string::npos)
      << limits;
#endif

  char chunk[65536];
  std::size_t answered = 0;
  for (ssize_t got; (got = ::read(ends[0], chunk, sizeof chunk)) > 0;)
    answered += static_cast<std::size_t>(got);
  ::close(ends[0]);
  int exitStatus = 0;
  ::waitpid(pid, &exitStatus, 0);
  EXPECT_TRUE(WIFEXITED(exitStatus) && WEXITSTATUS(exitStatus) == 0);
  EXPECT_GT(answered, 65536u);
}

}  // namespace
}  // namespace varnel
