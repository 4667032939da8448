// SPDX-License-Identifier: GPL-3.0-or-later
// Reads through the helper process, as the program makes them: the real varnel-fetch, and
// small scripts that stand in for a helper gone wrong.
#include "parser/page_fetch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fetch/sandbox.h"
#include "page/css/document_style.h"
#include "page/html_parser.h"
#include "parser/release_table_url.h"
#include "releases/release_table.h"
#include "support/fetch_helper.h"
#include "support/forked_child.h"
#include "support/http_server.h"
#include "support/release_page.h"
#include "support/table_cells.h"
#include "support/temp_dir.h"

extern char** environ;

namespace varnel {
namespace {

using namespace std::chrono_literals;
using test::TempDir;
using test::TestHttpServer;

std::string fixture(const std::string& name) {
  return std::string(VARNEL_TEST_DATA_DIR) + "/pages/" + name;
}

using Tables = test::ReadTables;

// The built helper run as the program runs it, stdin from `input`, stdout into `out`.
pid_t spawnHelper(const std::vector<std::string>& arguments, const std::string& input, int out) {
  std::vector<std::string> strings = {test::builtFetchHelper()};
  strings.insert(strings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  pid_t pid = -1;
  const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : -1;
}

std::string procFile(pid_t pid, const std::string& name) {
  try {
    return test::readFile("/proc/" + std::to_string(pid) + "/" + name);
  } catch (const std::exception&) {
    return {};
  }
}

// Each open descriptor of the process and what it refers to ("pipe:[…]", "/dev/null", ...).
std::map<int, std::string> descriptorsOf(pid_t pid) {
  std::map<int, std::string> fds;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
    std::error_code error;
    fds[std::stoi(entry.path().filename().string())] =
        std::filesystem::read_symlink(entry.path(), error).string();
  }
  return fds;
}

// Polls for the condition for at most 30 s; true once it holds.
bool eventually(const std::function<bool()>& condition) {
  for (int i = 0; i < 3000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return condition();
}

class PageFetchTest : public ::testing::Test {
 protected:
  std::unique_ptr<FetchedPage> fetch(const FetchRequest& request) {
    PollWaiter waiter;
    return fetchPage(request, waiter);
  }
  std::string log() const {
    return std::filesystem::exists(dir.file("log.log")) ? test::readFile(dir.file("log.log")) : "";
  }
  // The release page of these items, with `head` in its head, served at the page's usual
  // path and read by the built helper.
  std::unique_ptr<FetchedPage> fetchReleasePage(TestHttpServer& server,
                                                const test::PageItems& items,
                                                const std::string& head) {
    const std::string page = test::releasePageBytes(items, head);
    server.setHandler("/table_renew/index.php",
                      [page](const httplib::Request&, httplib::Response& response) {
                        response.set_content(page, "text/html");
                      });
    return fetch(downloadRequest(test::builtFetchHelper(), server.url("/table_renew/index.php")));
  }
  static void serveSheet(TestHttpServer& server, const std::string& path, std::string sheet) {
    server.setHandler(path, [sheet](const httplib::Request&, httplib::Response& response) {
      response.set_content(sheet, "text/css");
    });
  }
  // A stand-in helper: a shell script.
  std::string script(const std::string& name, const std::string& body) {
    const std::string path = dir.file(name);
    test::writeFile(path, "#!/bin/sh\n" + body + "\n");
    ::chmod(path.c_str(), 0700);
    return path;
  }

  // Must stay above cwd, which is built from its path. Members are destroyed in reverse order, so
  // cwd also goes first. With this as the working directory, log.log lands here.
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
    // Guards the comparisons below: two sets of empty tables would be equal and prove nothing.
    ASSERT_GT(expected.tl77.rowCount() + expected.reglament.rowCount() + expected.tl81.rowCount(),
              0u);

    const auto fromFile =
        fetch(fileRequest(test::builtFetchHelper(), fixture(name), ReleaseTableURL()));
    ASSERT_TRUE(fromFile->loaded()) << log();
    EXPECT_TRUE(Tables(*fromFile) == expected);

    // Downloaded, relative links resolve against the page's own address.
    server.setResponse(200, bytes);
    // Both reads use this one address, since the port is part of the resolved links and two
    // different addresses would give different tables.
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
  // Built for its side effect: it runs the three readers, each of which logs a line. With the
  // ReadTable77() call above that makes the four lines expected below.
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
  TestHttpServer trickling;
  test::serveTrickle(trickling);
  const std::string earlier = "an earlier line\r\nno line end";
  const std::string helper = test::builtFetchHelper();
  struct Case {
    const char* what;
    std::string url;
    const char* failure;
    std::chrono::milliseconds deadline = FetchBounds{}.deadline;
  };
  const std::vector<Case> cases = {
      {"an HTTP error", server.url("/page"), "HTTP status 404"},
      {"a redirect", server.url("/moved"), "HTTP status 302"},
      {"a closed port", test::closedPortUrl(), "Couldn't connect"},
      // The helper gives up on the page at three quarters of the deadline, before the program
      // would have to kill it.
      {"a server that trickles", trickling.url(), "Timeout was reached", 4s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::writeFile(dir.file("log.log"), earlier);
    FetchRequest request = downloadRequest(helper, c.url);
    request.bounds.deadline = c.deadline;
    const auto read = fetch(request);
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

// The helper gets the program's environment, with GnuTLS's set-up turned off whatever the
// program's own environment says of it.
TEST_F(PageFetchTest, TheHelperStartsInTheProgramsEnvironmentWithGnuTlsLeftUninitialised) {
  PageAnswer answer;
  answer.loaded = true;
  test::writeFile(dir.file("answer"), encodePageAnswer(answer));
  ::setenv("GNUTLS_NO_IMPLICIT_INIT", "0", 1);
  ::setenv("VARNEL_TEST_VARIABLE", "kept", 1);
  const auto read = fetch(downloadRequest(
      script("env", "env > " + dir.file("env") + "; cat " + dir.file("answer")), ""));
  ::unsetenv("GNUTLS_NO_IMPLICIT_INIT");
  ::unsetenv("VARNEL_TEST_VARIABLE");

  ASSERT_TRUE(read->loaded());
  std::vector<std::string> gnutls;
  bool kept = false;
  std::istringstream lines(test::readFile(dir.file("env")));
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("GNUTLS_NO_IMPLICIT_INIT=")) gnutls.push_back(line);
    kept = kept || line == "VARNEL_TEST_VARIABLE=kept";
  }
  EXPECT_EQ(gnutls, std::vector<std::string>{std::string(kFetchHelperEnvironment)});
  EXPECT_TRUE(kept);
}

TEST_F(PageFetchTest, TheHelperReadsThePageUnderItsSitesSheetsAndTheProgramNamesTheOthers) {
  TestHttpServer server;
  server.setResponse(404, "");
  const std::string otherSite = "http://localhost:" + std::to_string(server.port());
  // The site's sheet hides the release and imports one that hides the date (of the cells
  // inside the page's layout cell); the other site's sheet would hide every cell.
  serveSheet(server, "/css/own.css",
             "@import \"dates.css\"; td td:nth-child(3) { visibility: hidden }");
  serveSheet(server, "/css/dates.css", "td td:first-child { visibility: hidden }");
  serveSheet(server, "/css/all.css", "td { visibility: hidden }");
  server.setHandler("/away.css", [&](const httplib::Request&, httplib::Response& response) {
    response.status = 301;
    response.set_header("Location", otherSite + "/css/all.css");
  });
  test::PageItems items;
  items.t77 = {{"01.02.2024", "Бухгалтерия", "7.70.500", "http://example.ru/r.htm"}};
  const std::string links =
      "<link rel=stylesheet href=\"/css/own.css\">"
      "<link rel=stylesheet href=\"" +
      otherSite +
      "/css/all.css\">"
      "<link rel=stylesheet href=\"missing.css\">"
      "<link rel=stylesheet href=\"/away.css\">";

  const auto read = fetchReleasePage(server, items, links);

  ASSERT_TRUE(read->loaded()) << log();
  test::PlatformItem shown = items.t77[0];
  shown.date.clear();
  shown.release.clear();
  EXPECT_EQ(test::cellsOf(Tables(*read).tl77),
            std::vector<std::vector<Cell>>{test::readerRow(shown)});
  EXPECT_EQ(log(), "Page read: style sheet not loaded: " + otherSite +
                       "/css/all.css (another site)\r\n" + "Page read: style sheet not loaded: " +
                       server.url("/table_renew/missing.css") + " (HTTP status 404)\r\n" +
                       "Page read: style sheet not loaded: " + server.url("/away.css") +
                       " (redirected to another site)\r\n");
  EXPECT_EQ(server.requestCount("/css/all.css"), 0u);
}

// The page's base element moves its relative sheets and links: the sheet is fetched from the
// base's folder, not from the page's.
TEST_F(PageFetchTest, ASheetNamedRelativeToTheBaseIsFetchedFromTheBasesFolder) {
  TestHttpServer server;
  server.setResponse(404, "");
  serveSheet(server, "/css/hide.css", "td td:nth-child(3) { visibility: hidden }");
  serveSheet(server, "/table_renew/hide.css", "td td:first-child { visibility: hidden }");
  test::PageItems items;
  items.t77 = {{"01.02.2024", "Бухгалтерия", "7.70.500", "r.htm"}};

  const auto read = fetchReleasePage(
      server, items, "<base href=\"/css/\"><link rel=stylesheet href=\"hide.css\">");

  ASSERT_TRUE(read->loaded()) << log();
  test::PlatformItem shown = items.t77[0];
  shown.release.clear();
  shown.link = server.url("/css/r.htm");
  EXPECT_EQ(test::cellsOf(Tables(*read).tl77),
            std::vector<std::vector<Cell>>{test::readerRow(shown)});
  EXPECT_EQ(server.requestCount("/css/hide.css"), 1u);
  EXPECT_EQ(server.requestCount("/table_renew/hide.css"), 0u);
  EXPECT_EQ(log(), "");
}

TEST_F(PageFetchTest, ASheetThatTricklesLeavesThePageItsDeadline) {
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

TEST_F(PageFetchTest, TheDeadlineEndsAHelperThatHangsWithAllItStarted) {
  // What it started holds the answer's pipe open too, as a sheet fetcher would.
  const std::string started = dir.file("started");
  FetchRequest request = downloadRequest(
      script("hangs", "sleep 600 & echo $! > " + started + "; sleep 600; echo late"), "");
  request.bounds.deadline = 2s;

  const auto read = fetch(request);

  EXPECT_FALSE(read->loaded());
  EXPECT_NE(log().find("varnel-fetch killed after"), std::string::npos) << log();
  EXPECT_NE(log().find("no complete answer within the deadline of 2 s"), std::string::npos);
  // The helper is gone and reaped; what it started was killed with it.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  ASSERT_TRUE(std::filesystem::exists(started));
  EXPECT_TRUE(test::processEnds(std::stoi(test::readFile(started)))) << "it still runs";
}

TEST_F(PageFetchTest, DeeplyNestedTablesAreReadWithinTheHelpersBounds) {
  std::string page;
  // Nothing is closed, so 15 bytes a level make a page of only 300,000 bytes that nests 20,000
  // tables deep. It is the depth, not the size, that strains the parser.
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
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  const pid_t pid = spawnHelper({"--stdin", "http://127.0.0.1/"}, dir.file("page.html"), ends[1]);
  ::close(ends[1]);
  ASSERT_GT(pid, 0);
  std::string seen;
  EXPECT_TRUE(eventually([&] {
    seen = procFile(pid, "status");
    return seen.find("Seccomp:\t2") != std::string::npos;
  })) << seen;
  EXPECT_NE(seen.find("NoNewPrivs:\t1"), std::string::npos);
  std::vector<int> fds;
  for (const auto& [fd, target] : descriptorsOf(pid)) fds.push_back(fd);
  EXPECT_EQ(fds, (std::vector<int>{0, 1, 2}));
  const std::string limits = procFile(pid, "limits");
  EXPECT_NE(limits.find("Max cpu time              60                   60"), std::string::npos)
      << limits;
#ifndef VARNEL_SANITIZED
  EXPECT_NE(limits.find("Max address space         1073741824           1073741824"),
            std::string::npos)
      << limits;
#endif

  const std::size_t answered = test::readToEnd(ends[0]).size();
  ::close(ends[0]);
  int exitStatus = 0;
  ::waitpid(pid, &exitStatus, 0);
  EXPECT_TRUE(WIFEXITED(exitStatus) && WEXITSTATUS(exitStatus) == 0);
  EXPECT_GT(answered, 65536u);
}

// A page that can't ask for a sheet is read without a fetcher: the helper, blocked with part
// of its answer written, has started no process.
TEST_F(PageFetchTest, APageThatCantAskForASheetIsReadWithoutAFetcher) {
  test::PageItems items;
  for (int i = 0; i < 3000; ++i) {
    items.t77.push_back({"01.01.2024", "Product " + std::to_string(i), "1.0", std::nullopt});
  }
  const std::string page = test::releasePageBytes(items);
  ASSERT_FALSE(css::mayLoadSheets(page));
  TestHttpServer server;
  server.setResponse(200, page);

  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  const pid_t pid = spawnHelper({server.url("/")}, "/dev/null", ends[1]);
  ::close(ends[1]);
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(
      eventually([&] { return procFile(pid, "status").find("Seccomp:\t2") != std::string::npos; }));
  EXPECT_EQ(procFile(pid, "task/" + std::to_string(pid) + "/children"), "");

  EXPECT_GT(test::readToEnd(ends[0]).size(), 65536u);
  ::close(ends[0]);
  int exitStatus = 0;
  ::waitpid(pid, &exitStatus, 0);
  EXPECT_TRUE(WIFEXITED(exitStatus) && WEXITSTATUS(exitStatus) == 0);
}

// A sheet that stalls holds the confined parser waiting for its fetcher. The parser holds
// nothing of the page's download, only its socket to the fetcher; the fetcher, which keeps
// the network, holds no end of the answer's pipe, and ends with the read.
TEST_F(PageFetchTest, TheConfinedParserReachesTheNetworkOnlyThroughItsFetcher) {
  std::optional<TestHttpServer> server(std::in_place);
  server->setHandler("/page", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("<link rel=stylesheet href=slow.css><table><tr><td>x</td></tr></table>",
                         "text/html");
  });
  server->setStalledResponse("td {", "}", true, 600s);
  const std::string slowSheet = server->url("/slow.css");

  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  const pid_t pid = spawnHelper({server->url("/page")}, "/dev/null", ends[1]);
  ::close(ends[1]);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(eventually([&] { return server->requestCount("/slow.css") == 1; }));

  EXPECT_NE(procFile(pid, "status").find("Seccomp:\t2"), std::string::npos);
  const std::map<int, std::string> parser = descriptorsOf(pid);
  ASSERT_EQ(parser.size(), 4u) << ::testing::PrintToString(parser);
  const std::string answerPipe = parser.at(1);
  EXPECT_EQ(parser.at(3).rfind("socket:", 0), 0u) << parser.at(3);

  const std::string children = procFile(pid, "task/" + std::to_string(pid) + "/children");
  ASSERT_FALSE(children.empty());
  const pid_t fetcher = std::stoi(children);
  EXPECT_EQ(children.find(' '), children.size() - 1) << "one fetcher: " << children;
  const std::map<int, std::string> fetcherFds = descriptorsOf(fetcher);
  EXPECT_EQ(fetcherFds.at(0), "/dev/null");
  EXPECT_EQ(fetcherFds.at(1), "/dev/null");
  for (const auto& [fd, target] : fetcherFds) EXPECT_NE(target, answerPipe) << fd;
  const std::string fetcherStatus = procFile(fetcher, "status");
  EXPECT_NE(fetcherStatus.find("NoNewPrivs:\t1"), std::string::npos);
  EXPECT_NE(fetcherStatus.find("Seccomp:\t2"), std::string::npos) << "the fetcher's own filter";
  EXPECT_NE(procFile(fetcher, "limits").find("Max cpu time              60"), std::string::npos);

  // The stalled sheet's connection drops; the page is read without it.
  server.reset();
  std::string error;
  const std::optional<PageAnswer> answer = decodePageAnswer(test::readToEnd(ends[0]), error);
  ::close(ends[0]);
  int exitStatus = 0;
  ::waitpid(pid, &exitStatus, 0);
  EXPECT_TRUE(WIFEXITED(exitStatus) && WEXITSTATUS(exitStatus) == 0);
  ASSERT_TRUE(answer) << error;
  EXPECT_TRUE(answer->loaded);
  ASSERT_EQ(answer->missingSheets.size(), 1u);
  EXPECT_EQ(answer->missingSheets[0].url, slowSheet);
  EXPECT_TRUE(test::processEnds(fetcher));
}

}  // namespace
}  // namespace varnel
