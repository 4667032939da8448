// SPDX-License-Identifier: GPL-3.0-or-later
// What the user has in the tables survives whatever comes next: a refresh, a restart, a
// crash, and state files that can't be read.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QProcess>
#include <QTreeView>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "app/options_page.h"
#include "app/release_table_model.h"
#include "main_window_fixture.h"
#include "support/fail_fs.h"
#include "support/http_server.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;

const std::string kPagePath = "/table_renew/index.php";

// The fixture page: six 7.7 rows, four reporting rows and three 8.1 rows.
std::string releasePage() { return readFile(VARNEL_TEST_DATA_DIR "/pages/release_page.html"); }

MainWindowServices pageServices(MainWindowServices services, const std::string& url) {
  services.makeParser = [url] { return std::make_unique<THTMLParser>(url); };
  return services;
}

// A change the user makes with the mouse, and how to tell afterwards that it is still there.
struct UserChange {
  const char* name;
  std::function<void(TfmMain&)> make;
  std::function<void(const ReleaseTables&)> expectKept;
};

const UserChange kChanges[] = {
    {"tick",
     [](TfmMain& w) {
       EXPECT_TRUE(w.TL81Model->setData(w.TL81Model->index(1, 3), Qt::Checked, Qt::CheckStateRole));
     },
     [](const ReleaseTables& t) { EXPECT_EQ(t.TL81.getCell(1, 3), Cell("True")); }},
    // Row 0 of the 7.7 table was ticked in an earlier run.
    {"untick",
     [](TfmMain& w) {
       EXPECT_TRUE(
           w.TL77Model->setData(w.TL77Model->index(0, 3), Qt::Unchecked, Qt::CheckStateRole));
     },
     [](const ReleaseTables& t) { EXPECT_EQ(t.TL77.getCell(0, 3), Cell("False")); }},
    {"quarter",
     [](TfmMain& w) {
       EXPECT_TRUE(w.TLReglamentModel->setData(w.TLReglamentModel->index(1, 3), "1 кв. 2024"));
     },
     [](const ReleaseTables& t) { EXPECT_EQ(t.TLReglament.getCell(1, 3), Cell("1 кв. 2024")); }},
    {"del",
     [](TfmMain& w) {
       w.TL77->setCurrentIndex(w.TL77Model->index(1, 0));
       w.del1->trigger();
     },
     [](const ReleaseTables& t) {
       ASSERT_EQ(t.TL77.rowCount(), 5u);
       EXPECT_EQ(t.TL77.getCell(1, 0), Cell("Зарплата и кадры"));
     }},
};

const UserChange& changeNamed(const std::string& name) {
  for (const UserChange& change : kChanges) {
    if (name == change.name) return change;
  }
  throw std::invalid_argument("no change named " + name);
}

class StoredTablesTest : public test::MainWindowTest {
 protected:
  StoredTablesTest() { server.setResponse(200, releasePage()); }

  std::string pageUrl() const { return server.url(kPagePath); }

  // One start of the program: the window and its first refresh. The window before it is
  // gone without the orderly shutdown, as after a crash.
  TfmMain& start() {
    program.reset();
    TfmMain& w = makeWindow(pageServices(services(), pageUrl()));
    program->start();
    return w;
  }

  // An earlier run left the page's tables in their state files, the first 7.7 row ticked.
  void earlierRun() {
    TfmMain& w = start();
    w.tables().TL77.setCell(0, 3, "True");
    w.tables().TL77.SaveState(std::string(kTL77StateFile));
    program.reset();
    ASSERT_TRUE(errors.empty());
  }

  test::TestHttpServer server;
};

class UserChangeTest : public StoredTablesTest, public ::testing::WithParamInterface<const char*> {
 protected:
  const UserChange& change() const { return changeNamed(GetParam()); }
};

TEST_P(UserChangeTest, SurvivesTheNextRefreshAndARestartWithoutAnOrderlyExit) {
  earlierRun();
  TfmMain& w = start();
  change().make(w);
  // Every refresh loads the tables anew from their files.
  w.acRefresh->trigger();
  change().expectKept(w.tables());
  change().expectKept(start().tables());
  EXPECT_TRUE(errors.empty());
}

// The child side of the next test: starts, makes the change, says so and waits for its end.
TEST(UserChangeChild, MakesTheChangeAndWaitsToBeKilled) {
  const char* dir = std::getenv("VARNEL_TEST_CHANGE_DIR");
  if (dir == nullptr) GTEST_SKIP() << "runs only as the child of SurvivesAKillRightAfterIt";
  test::CurrentDirectory cwd(dir);
  TSettings settings("varnel.ini");
  MainWindowServices services;
  ProgramWindow program(settings, pageServices(services, std::getenv("VARNEL_TEST_PAGE_URL")));
  program.start();
  TfmMain& w = program.window();
  changeNamed(std::getenv("VARNEL_TEST_CHANGE")).make(w);
  std::printf("changed\n");
  std::fflush(stdout);
  for (int i = 0; i < 600; ++i) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ADD_FAILURE() << "nobody killed this process";
}

TEST_P(UserChangeTest, SurvivesAKillRightAfterIt) {
  earlierRun();
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("VARNEL_TEST_CHANGE_DIR", QString::fromStdString(dir.path().string()));
  environment.insert("VARNEL_TEST_CHANGE", GetParam());
  environment.insert("VARNEL_TEST_PAGE_URL", QString::fromStdString(pageUrl()));
  child.setProcessEnvironment(environment);
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_filter=UserChangeChild.MakesTheChangeAndWaitsToBeKilled"});
  ASSERT_TRUE(child.waitForStarted(30000));
  QByteArray said;
  while (!said.contains("changed\n") && child.state() == QProcess::Running) {
    child.waitForReadyRead(1000);
    said += child.readAllStandardOutput();
  }
  ASSERT_TRUE(said.contains("changed\n"))
      << said.toStdString() << child.readAllStandardError().toStdString();
  ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
  ASSERT_TRUE(child.waitForFinished(30000));
  EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

  change().expectKept(start().tables());
}

INSTANTIATE_TEST_SUITE_P(EachKind, UserChangeTest,
                         ::testing::Values("tick", "untick", "quarter", "del"));

// "TL77.tls" is missing, so the first refresh fills all three tables from the page, and the
// load of "TL81.tls" fails. Neither the page rows nor a tick on them may then replace the
// files the user's ticks are in.
struct UnreadableFile {
  const char* name;
  std::function<void(const std::string&)> make;
  bool keepsPageRows;  // the load could not open the file, so the table holds the page's rows
};

void PrintTo(const UnreadableFile& file, std::ostream* out) { *out << file.name; }

class UnloadedStateFileTest : public StoredTablesTest,
                              public ::testing::WithParamInterface<UnreadableFile> {};

TEST_P(UnloadedStateFileTest, IsNeverSavedOverAtTheRefreshsEndOrAtExit) {
  earlierRun();
  fs::remove(kTL77StateFile);
  GetParam().make(std::string(kTL81StateFile));
  const fs::file_status tl81Status = fs::status(kTL81StateFile);
  const std::string tl81 = fs::is_regular_file(kTL81StateFile) ? readFile("TL81.tls") : "";
  const std::string reglament = readFile("TLReglament.tls");
  {
    test::WithoutFileAccessOverride asAnyUser;
    TfmMain& w = start();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("TL81.tls"), std::string::npos) << errors[0];
    ASSERT_EQ(w.tables().TLReglament.rowCount(), 4u);
    EXPECT_EQ(w.tables().TL81.rowCount(), GetParam().keepsPageRows ? 3u : 0u);
    w.TLReglamentModel->setData(w.TLReglamentModel->index(0, 4), Qt::Checked, Qt::CheckStateRole);
    if (GetParam().keepsPageRows) {
      w.TL81Model->setData(w.TL81Model->index(0, 3), Qt::Checked, Qt::CheckStateRole);
    }
    program->shutDown();
  }
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(readFile("TLReglament.tls"), reglament);
  EXPECT_EQ(fs::status(kTL81StateFile).type(), tl81Status.type());
  EXPECT_EQ(fs::status(kTL81StateFile).permissions(), tl81Status.permissions());
  if (fs::is_regular_file(kTL81StateFile)) {
    ::chmod("TL81.tls", 0600);
    EXPECT_EQ(readFile("TL81.tls"), tl81);
  }
  // The first fill still fills a table whose file is missing.
  ReleaseTable tl77(TableLayout::Platform);
  tl77.LoadState(std::string(kTL77StateFile));
  EXPECT_EQ(tl77.rowCount(), 6u);
}

INSTANTIATE_TEST_SUITE_P(
    EachWay, UnloadedStateFileTest,
    ::testing::Values(UnreadableFile{"truncated",
                                     [](const std::string& name) {
                                       const std::string bytes = readFile(name);
                                       writeFile(name, bytes.substr(0, bytes.size() / 2));
                                     },
                                     false},
                      UnreadableFile{"directory",
                                     [](const std::string& name) {
                                       fs::remove(name);
                                       fs::create_directory(name);
                                     },
                                     true},
                      UnreadableFile{"writeOnly",
                                     [](const std::string& name) {
                                       ASSERT_EQ(::chmod(name.c_str(), 0200), 0);
                                     },
                                     true}),
    [](const ::testing::TestParamInfo<UnreadableFile>& info) { return info.param.name; });

TEST_F(StoredTablesTest, AnUnreadableSettingsFileAndTheAutostartEntryStayAsTheyAre) {
  const std::string ini = dir.file("unreadable.ini");
  const std::string content = "[SETTINGS]\r\nAutoRun=0\r\nStartMinimized=0\r\n";
  writeFile(ini, content);
  ASSERT_EQ(::chmod(ini.c_str(), 0200), 0);
  {
    test::WithoutFileAccessOverride asAnyUser;
    TSettings stored(ini);
    ProgramWindow program(stored, services());
    program.start();
    // The defaults apply for this run.
    EXPECT_TRUE(program.window().tabOptions->cbAutoRun->isChecked());
    program.shutDown();
  }
  EXPECT_TRUE(autostartWrites.empty());
  EXPECT_TRUE(errors.empty());
  ::chmod(ini.c_str(), 0600);
  EXPECT_EQ(readFile(ini), content);
}

}  // namespace
}  // namespace varnel
