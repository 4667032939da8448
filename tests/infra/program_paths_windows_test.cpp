// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "infra/file_io.h"
#include "infra/program_paths.h"
#include "support/temp_dir.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Sets an environment variable for the object's life.
class ScopedEnv {
 public:
  ScopedEnv(const wchar_t* name, const std::wstring& value) : name_(name) {
    if (const wchar_t* old = _wgetenv(name)) {
      // Copied before the variable is set, since the pointer from _wgetenv may not outlive a
      // change of the environment.
      old_ = old;
    }
    _wputenv_s(name_, value.c_str());
  }
  // _wputenv_s removes a variable when given an empty value, so one that was unset before ends
  // unset.
  ~ScopedEnv() { _wputenv_s(name_, old_ ? old_->c_str() : L""); }

 private:
  const wchar_t* name_;
  std::optional<std::wstring> old_;
};

TEST(ProgramFilePathOnWindows, NamesTheRunningExecutable) {
  const fs::path path = pathFromUtf8(programFilePath());
  EXPECT_TRUE(path.is_absolute());
  EXPECT_EQ(path.filename(), "varnel_infra_tests.exe");
  EXPECT_TRUE(fs::is_regular_file(path));
}

TEST(ChooseProgramLocationsOnWindows, AWritableFolderKeepsEverythingBesideTheProgram) {
  TempDir dir;
  const std::string programDir = dir.file("Варнел");
  fs::create_directory(pathFromUtf8(programDir));

  const ProgramLocations where = chooseProgramLocations(programDir + "\\varnel.exe");

  EXPECT_EQ(where.settingsFile, programDir + "\\varnel.ini");
  EXPECT_EQ(where.workingDirectory, programDir);
  EXPECT_TRUE(fs::is_empty(pathFromUtf8(programDir)));  // the probe is gone again
}

TEST(ChooseProgramLocationsOnWindows, OtherwiseTheFilesGoToTheUsersAppDataFolders) {
  TempDir dir;
  ScopedEnv roaming(L"APPDATA", (dir.path() / L"Roaming").wstring());
  ScopedEnv local(L"LOCALAPPDATA", (dir.path() / L"Local").wstring());
  EXPECT_FALSE(canCreateFilesIn(dir.file("missing")));

  const ProgramLocations where = chooseProgramLocations(dir.file("missing\\varnel.exe"));

  EXPECT_EQ(where.settingsFile, dir.file("Roaming\\varnel\\varnel.ini"));
  EXPECT_EQ(where.workingDirectory, dir.file("Local\\varnel"));
  EXPECT_TRUE(fs::is_directory(pathFromUtf8(where.workingDirectory)));
  EXPECT_FALSE(fs::exists(pathFromUtf8(dir.file("missing"))));
}

}  // namespace
}  // namespace varnel
