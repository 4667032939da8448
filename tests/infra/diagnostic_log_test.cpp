// SPDX-License-Identifier: GPL-3.0-or-later
#include "infra/diagnostic_log.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using test::readFile;

// Checks that WriteLog appends lines ending in CR LF to the file LogFileName in the current
// directory, and that LogLevel decides which calls write. The fixture moves each test into an
// empty folder of its own and starts the log module before it and shuts it down after. LogLevel is
// a global that tests change, so its value is saved when the fixture is built and put back in
// TearDown.
class DiagnosticLog : public ::testing::Test {
 protected:
  void SetUp() override { logModuleStartUp(); }
  void TearDown() override {
    logModuleShutDown();
    LogLevel = savedLevel_;
  }

  bool logExists() const { return fs::exists(dir_.path() / LogFileName); }
  std::string log() const { return readFile(dir_.file(LogFileName)); }

  test::TempDir dir_;
  test::CurrentDirectory here_{dir_.path()};
  const std::int32_t savedLevel_ = LogLevel;
};

TEST_F(DiagnosticLog, FirstCallCreatesTheFileAndLaterCallsAppend) {
  ASSERT_EQ(LogLevel, 3);
  ASSERT_EQ(LogFileName, "log.log");
  ASSERT_FALSE(logExists());

  const std::string readerMessage = "Fail retriewe Fdoc.all.tags(\"table\") at line 46";
  ASSERT_EQ(readerMessage.size(), 47u);
  WriteLog(0, readerMessage);
  EXPECT_EQ(log(), readerMessage + "\r\n");
  // 47 bytes of text and 2 for the line end.
  EXPECT_EQ(fs::file_size(dir_.file(LogFileName)), 49u);

  WriteLog(0, "");
  WriteLog(5, "Ёлка");
  // An empty message still writes its line end, hence the two in a row.
  EXPECT_EQ(log(), readerMessage + "\r\n\r\nЁлка\r\n");
}

TEST_F(DiagnosticLog, LinesOfAnEarlierRunStayInFront) {
  test::writeFile(dir_.file(LogFileName), "earlier run\r\nno line end");
  WriteLog(0, "now");
  // The earlier text had no line end and gets none, so the new line joins it.
  EXPECT_EQ(log(), "earlier run\r\nno line endnow\r\n");
}

TEST_F(DiagnosticLog, LevelsDecideWhichCallsWrite) {
  struct Case {
    std::int32_t logLevel;
    std::int32_t level;
    bool writes;
  };
  // The level is not a plain threshold: with LogLevel 1, level 2 is dropped but 3 is written.
  // LogLevel 0 silences even level 0, and -1 lets level 2 through.
  const Case cases[] = {
      {0, 0, false}, {0, 2, false}, {0, 3, false}, {0, -1, false}, {1, 0, true},
      {1, 1, true},  {1, 2, false}, {1, 3, true},  {2, 2, true},   {2, 7, true},
      {3, 0, true},  {3, 2, true},  {-1, 2, true},
  };
  for (const Case& c : cases) {
    // Whether the file exists is the answer of each case, so none may be left from the one before.
    fs::remove(dir_.file(LogFileName));
    LogLevel = c.logLevel;
    WriteLog(c.level, "line");
    EXPECT_EQ(logExists(), c.writes) << "LogLevel " << c.logLevel << ", level " << c.level;
    if (c.writes && logExists()) {
      EXPECT_EQ(log(), "line\r\n");
    }
  }
}

TEST_F(DiagnosticLog, AnUnwritableLogIsSwallowedAndTheNextCallTriesAgain) {
  // A folder under the log's name can't be opened as a file for writing.
  fs::create_directory(dir_.file(LogFileName));
  WriteLog(0, "lost");  // must simply return
  EXPECT_TRUE(fs::is_directory(dir_.file(LogFileName)));
  // The early way out must not keep the lock.
  ASSERT_NE(LogLock, nullptr);
  ASSERT_TRUE(LogLock->try_lock());
  LogLock->unlock();

  fs::remove(dir_.file(LogFileName));
  WriteLog(0, "kept");
  EXPECT_EQ(log(), "kept\r\n");
}

TEST_F(DiagnosticLog, WritesOutsideTheModuleLifetimeToo) {
  logModuleShutDown();
  ASSERT_EQ(LogLock, nullptr);
  WriteLog(0, "after shutdown");
  EXPECT_EQ(log(), "after shutdown\r\n");

  // Starts the module again, so TearDown shuts down one that is running.
  logModuleStartUp();
  EXPECT_NE(LogLock, nullptr);
  WriteLog(0, "again");
  EXPECT_EQ(log(), "after shutdown\r\nagain\r\n");
}

}  // namespace
}  // namespace varnel
