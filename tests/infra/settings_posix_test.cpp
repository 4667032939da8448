// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "infra/settings.h"
#include "infra/varnel_error.h"
#include "support/fail_fs.h"
#include "support/temp_dir.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

TEST(Settings, ARefusedWriteStopsSaveAtThatKey) {
  TempDir dir;
  const std::string ini = dir.file("varnel.ini");
  const std::string old = "[SETTINGS]\r\nSkinName=Golden\r\n";
  writeFile(ini, old);
  // With the new name the file is 30 bytes, 12 for the section line and 18 for the key line, one
  // more than the old 29. A limit of exactly this size lets the first key through and stops the
  // next one.
  const std::string afterSkinName = "[SETTINGS]\r\nSkinName=Neutral\r\n";

  TSettings settings(ini);
  settings.SkinName = "Neutral";
  settings.AutoRun = false;
  std::string message = "Save did not fail";
  try {
    // Room for the file with the new skin name, not for the AutoRun line after it.
    test::FileSizeLimit limit(afterSkinName.size());
    settings.Save();
  } catch (const VarnelError& error) {
    message = error.what();
  }
  EXPECT_EQ(message, "Unable to write to " + ini);
  // The first key's change stays on disk after the failure: Save() does not roll back keys already
  // written.
  EXPECT_EQ(readFile(ini), afterSkinName);
  EXPECT_EQ(test::directoryEntries(dir.path()), std::set<std::string>{"varnel.ini"});
}

// A file that is there but can't be read says nothing of the user's choices: the defaults
// apply for this run, and the file is never replaced by them.
TEST(Settings, AFileThatCannotBeReadRunsOnTheDefaultsAndIsLeftAsItIs) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
  };
  const std::string content = "[SETTINGS]\r\nAutoRun=0\r\nSkinName=Golden (internal)\r\n";
  const Case cases[] = {
      {"write-only",
       [&](const std::string& ini) {
         writeFile(ini, content);
         ASSERT_EQ(::chmod(ini.c_str(), 0200), 0);
       }},
      {"a directory", [](const std::string& ini) { fs::create_directory(ini); }},
      {"a FIFO", [](const std::string& ini) { ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string ini = dir.file("varnel.ini");
    c.make(ini);
    const fs::file_status before = fs::status(ini);
    {
      test::WithoutFileAccessOverride asAnyUser;
      // Opening a FIFO for reading normally waits for a writer, so a blocking read of the settings
      // would hang the test here.
      test::FifoUnblocker unblocker(ini);
      TSettings settings(ini);
      EXPECT_FALSE(unblocker.unblocked()) << "reading the settings blocked";
      EXPECT_TRUE(settings.AutoRun);
      EXPECT_EQ(settings.SkinName, "BlueGauze (internal)");
      ASSERT_TRUE(settings.loadFailure().has_value());
      // Searching backwards from position 0 can match at the start alone, which makes this a
      // prefix test.
      EXPECT_EQ(settings.loadFailure()->rfind(ini + ": cannot be read", 0), 0u)
          << *settings.loadFailure();
      settings.AutoRun = false;
      settings.Save();
    }
    EXPECT_EQ(fs::status(ini).type(), before.type());
    EXPECT_EQ(fs::status(ini).permissions(), before.permissions());
    if (fs::is_regular_file(ini)) {
      EXPECT_EQ(readFile(ini), content);
    }
    EXPECT_EQ(test::directoryEntries(dir.path()), std::set<std::string>{"varnel.ini"});
  }
}

}  // namespace
}  // namespace varnel
