// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the built varnel-dump-page, which lands beside this test executable.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "parser/release_table_url.h"
#include "parser/table_columns.h"
#include "support/http_server.h"
#include "support/release_page.h"
#include "support/temp_dir.h"

// POSIX leaves it to the program to declare this variable; runTool builds the child's environment
// from it.
extern char** environ;

namespace varnel {
namespace {

using test::TestHttpServer;

// Taken before any test can have called initReleaseTableURL: the built-in address.
const std::string kBuiltInUrl = ReleaseTableURL();

// Variables to set (a value) or to remove (nothing) in the tool's environment.
using EnvChanges = std::map<std::string, std::optional<std::string>>;

// The exit code stays -1 when the tool is not found, cannot be started or dies from a signal, so
// such a run cannot pass for one of the expected codes 0, 1 and 2.
struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Resolved through the running test binary and not the current directory, so the tests can be
// started from anywhere. The /proc link ties this to Linux.
std::filesystem::path toolPath() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "varnel-dump-page";
}

// Runs the tool to its end and returns its exit code and both output streams. The streams go to
// files in a TempDir, not to pipes, so a long output cannot fill a pipe and stall the tool while
// this process waits for it.
RunResult runTool(const std::vector<std::string>& args, const EnvChanges& envChanges = {}) {
  const std::filesystem::path tool = toolPath();
  if (!std::filesystem::exists(tool)) {
    ADD_FAILURE() << tool << " is not built (build the target varnel-dump-page)";
    return {};
  }
  test::TempDir dir;
  const std::string outFile = dir.file("out");
  const std::string errFile = dir.file("err");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> argvStrings = {tool.string()};
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of argvStrings, so that vector must be complete before this
  // loop and stay unchanged until the spawn. The same holds for envStrings and envp below.
  for (std::string& a : argvStrings) {
    argv.push_back(a.data());
  }
  argv.push_back(nullptr);
  std::vector<std::string> envStrings;
  for (char** e = environ; *e != nullptr; ++e) {
    const char* eq = std::strchr(*e, '=');
    // Variables named in envChanges are left out of the copy, whether they are to be set or
    // removed. The loop after this one adds back those with a value, so no name appears twice with
    // an old and a new value.
    if (eq == nullptr ||
        envChanges.count(std::string(*e, static_cast<std::size_t>(eq - *e))) == 0) {
      envStrings.emplace_back(*e);
    }
  }
  for (const auto& [name, value] : envChanges) {
    if (value) {
      envStrings.push_back(name + "=" + *value);
    }
  }
  std::vector<char*> envp;
  for (std::string& e : envStrings) {
    envp.push_back(e.data());
  }
  envp.push_back(nullptr);

  RunResult result;
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << tool;
    return result;
  }
  int status = 0;
  // The output files are read after the child has ended; before that they could be incomplete.
  waitpid(pid, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = test::readFile(outFile);
  result.err = test::readFile(errFile);
  return result;
}

// The output is exactly one line holding one JSON object.
nlohmann::json parseLine(const RunResult& run) {
  // Needed besides the next check, which an empty output would pass: find() returns npos, and
  // size() - 1 wraps round to the same value.
  EXPECT_FALSE(run.out.empty());
  EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << run.out;
  return nlohmann::json::parse(run.out);
}

// The tables must be present as empty arrays, not be missing or null. ASSERT_TRUE requires a void
// function, and its failure leaves this helper but not the calling test.
void expectNoRows(const nlohmann::json& dump) {
  for (const char* name : {"TL77", "TLReglament", "TL81"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(dump["tables"][name].is_array());
    EXPECT_TRUE(dump["tables"][name].empty());
  }
}

// The cases are no argument, one too many, a file that does not exist and a folder in place of a
// file. Each must leave stdout empty, so a caller reading JSON from there gets nothing half-valid.
TEST(DumpPageTest, UsageErrorsExitWithTwoAndOneLineOnStderr) {
  test::TempDir dir;
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"a.html", "b.html"},
      {dir.file("missing.html")},
      {dir.path().string()},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.empty() ? "no argument" : args.front());
    RunResult run = runTool(args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    // Must come before the line check: for an empty text both sides of that comparison would be
    // npos and agree.
    ASSERT_FALSE(run.err.empty());
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  }
  EXPECT_NE(runTool({}).err.find("--default-url"), std::string::npos);
}

TEST(DumpPageTest, DefaultUrlPrintsTheReleasePageAddress) {
  // The three cases are a removed variable, an empty one and a filled one. The first two both lead
  // to the built-in address.
  const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
      {std::nullopt, kBuiltInUrl},
      {"", kBuiltInUrl},
      {"http://127.0.0.1:1/table_renew/index.php", "http://127.0.0.1:1/table_renew/index.php"},
  };
  for (const auto& [env, printed] : cases) {
    SCOPED_TRACE(env.value_or("(unset)"));
    RunResult run = runTool({"--default-url"}, {{"VARNEL_RELEASE_URL", env}});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, printed + "\n");
  }
}

TEST(DumpPageTest, ADownloadedPageIsLoaded) {
  TestHttpServer server;
  server.setResponse(200, "<html><body><table><tr><td>x</td></tr></table></body></html>");

  RunResult run = runTool({server.url("/table_renew/index.php")});

  EXPECT_EQ(run.exitCode, 0) << run.err;
  nlohmann::json dump = parseLine(run);
  EXPECT_EQ(dump["loaded"], true);
  EXPECT_EQ(server.requestCount("/table_renew/index.php"), 1u);
  // A page without the release tables: nothing to read, still loaded.
  expectNoRows(dump);
}

// A release page in Windows-1251 that claims to be UTF-8.
std::string releasePage() {
  return test::releasePageBytes(
      {{{"01.02.2024", "Бухгалтерия", "7.70.500", "http://127.0.0.1/77.html"}},
       {{"03.04.2024", "1 кв.", "Отчетность", "2.0.1", "http://127.0.0.1/rep.html"}},
       {{"05.06.2024", "Торговля", "10.3.7", "http://127.0.0.1/81.html"}}},
      "<meta charset=\"utf-8\">");
}

TEST(DumpPageTest, ReadsTheThreeTablesOfADownloadedPage) {
  TestHttpServer server;
  // The header claims UTF-8 like the page's meta tag, while the bytes are Windows-1251. The
  // Cyrillic names below come out right only if both claims are ignored.
  server.setResponse(200, releasePage(), {}, "text/html; charset=utf-8");

  RunResult run = runTool({server.url("/table_renew/index.php")});

  EXPECT_EQ(run.exitCode, 0) << run.err;
  nlohmann::json dump = parseLine(run);
  EXPECT_EQ(dump["loaded"], true);
  // The columns are reordered on the way: the page row starts with the date, the dumped row with
  // name, version and date. For TL77 "01.02.2024" moves from first to third place, and the column
  // with nothing to show is null.
  const nlohmann::json expected = nlohmann::json::parse(R"({
    "TL77": [["Бухгалтерия", "7.70.500", "01.02.2024", null, "http://127.0.0.1/77.html"]],
    "TLReglament": [["Отчетность", "2.0.1", "03.04.2024", "1 кв.", null,
                     "http://127.0.0.1/rep.html"]],
    "TL81": [["Торговля", "10.3.7", "05.06.2024", null, "http://127.0.0.1/81.html"]]
  })");
  // JSON objects compare equal whatever the order of their keys, so the order of the tables has to
  // be checked on the raw text below.
  EXPECT_EQ(dump["tables"], expected);
  // The tables come in the order of the main window's tabs.
  EXPECT_LT(run.out.find("\"TL77\""), run.out.find("\"TLReglament\""));
  EXPECT_LT(run.out.find("\"TLReglament\""), run.out.find("\"TL81\""));
}

TEST(DumpPageTest, CellTextsComeBackWhateverTheyHold) {
  // Quotes, a backslash, a line break and control characters, through the JSON line.
  test::TempDir dir;
  const std::string page = dir.file("index.php.html");
  test::PageItems items;
  // The br element becomes a line break in the cell text, and the two character references stand
  // for the control characters 0x01 and 0x1f.
  items.t77.push_back({"01.02.2024", "\"q\" \\ a<br>b&#1;c&#x1f;", "7.70.500", std::nullopt});
  test::writeFile(page, test::releasePageBytes(items));

  RunResult run = runTool({page});

  EXPECT_EQ(run.exitCode, 0) << run.err;
  // Looks at the raw line: control characters must be written as escapes there, before the parser
  // turns them back.
  EXPECT_NE(run.out.find(R"(b\u0001c\u001f)"), std::string::npos) << run.out;
  const nlohmann::json dump = parseLine(run);
  // The literal is split after \x01 because a hexadecimal escape takes in every hex digit that
  // follows, and "c" is one.
  EXPECT_EQ(dump["tables"]["TL77"][0][kPlatformColumns.name],
            "\"q\" \\ a\nb\x01"
            "c\x1f");
}

TEST(DumpPageTest, AFailedDownloadExitsWithOneAndEmptyTables) {
  TestHttpServer server;
  server.setResponse(404, "<html><body><table><tr><td>x</td></tr></table></body></html>");

  // One address answers with an error status and a body that holds a table, the other does not
  // answer at all. Both must give the same valid JSON line with empty tables.
  for (const std::string& url : {server.url("/missing"), test::closedPortUrl()}) {
    SCOPED_TRACE(url);
    RunResult run = runTool({url});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    nlohmann::json dump = parseLine(run);
    EXPECT_EQ(dump["loaded"], false);
    expectNoRows(dump);
  }
}

TEST(DumpPageTest, AFileIsReadWithoutDownloading) {
  test::TempDir dir;
  const std::string page = dir.file("index.php.html");
  test::writeFile(page, releasePage());
  TestHttpServer releasePageServer;

  // The release address points at a server that is running, so a download the tool made by mistake
  // would be counted there.
  RunResult run = runTool({page}, {{"VARNEL_RELEASE_URL", releasePageServer.url()}});

  EXPECT_EQ(run.exitCode, 0) << run.err;
  nlohmann::json dump = parseLine(run);
  EXPECT_EQ(dump["loaded"], true);
  for (const char* name : {"TL77", "TLReglament", "TL81"}) {
    EXPECT_EQ(dump["tables"][name].size(), 1u) << name;
  }
  EXPECT_EQ(releasePageServer.requestCount(), 0u);
}

}  // namespace
}  // namespace varnel
