#include <gtest/gtest.h>
#include <sys/mount.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "infra/program_paths.h"
#include "infra/varnel_error.h"
#include "support/temp_dir.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Sets or unsets an environment variable for the object's life.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      old_ = old;
    }
    set(value);
  }
  ~ScopedEnv() { set(old_); }

 private:
  void set(const std::optional<std::string>& value) {
    if (value) {
      setenv(name_, value->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  const char* name_;
  std::optional<std::string> old_;
};

// A read-only tmpfs over a fresh folder; a machine that forbids mounting gets none.
class ReadOnlyMount {
 public:
  explicit ReadOnlyMount(const fs::path& where) : where_(where) {
    fs::create_directories(where_);
    mounted_ = ::mount("tmpfs", where_.c_str(), "tmpfs", MS_RDONLY, nullptr) == 0;
  }
  ~ReadOnlyMount() {
    if (mounted_) {
      ::umount2(where_.c_str(), MNT_DETACH);
    }
  }
  bool mounted() const { return mounted_; }

 private:
  fs::path where_;
  bool mounted_ = false;
};

bool isEmptyFolder(const fs::path& folder) {
  return fs::is_directory(folder) && fs::is_empty(folder);
}

TEST(ProgramFilePath, NamesTheRunningExecutable) {
  const fs::path path = programFilePath();
  EXPECT_TRUE(path.is_absolute());
  EXPECT_EQ(path.filename(), "varnel_infra_tests");
  EXPECT_TRUE(fs::equivalent(path, "/proc/self/exe"));
}

TEST(ChooseProgramLocations, WritableProgramFolderKeepsEverythingBesideTheProgram) {
  TempDir programDir;
  TempDir home;
  ScopedEnv config("XDG_CONFIG_HOME", home.file("config"));
  ScopedEnv state("XDG_STATE_HOME", home.file("state"));

  const ProgramLocations where = chooseProgramLocations(programDir.file("varnel"));

  EXPECT_EQ(where.settingsFile, programDir.file("varnel.ini"));
  EXPECT_EQ(where.workingDirectory, programDir.path().string());
  // The probe file is gone again and no user folder was made.
  EXPECT_TRUE(isEmptyFolder(programDir.path()));
  EXPECT_TRUE(isEmptyFolder(home.path()));
}

TEST(ChooseProgramLocations, TheWriteProbeLeavesTheFolderUntouched) {
  TempDir programDir;
  test::writeFile(programDir.file("TL77.tls"), "state");
  // Well in the past, so that any change of the folder shows whatever the clock's grain.
  const auto before = fs::last_write_time(programDir.path()) - std::chrono::hours(24);
  fs::last_write_time(programDir.path(), before);
  // A second start looks here too; even the folder's time must not give it away.
  chooseProgramLocations(programDir.file("varnel"));
  EXPECT_EQ(fs::last_write_time(programDir.path()), before);
}

class ReadOnlyProgramFolder : public ::testing::TestWithParam<const char*> {};

// Root may write almost anywhere, so the folders here refuse even root: /proc, and a tmpfs
// mounted read-only.
TEST_P(ReadOnlyProgramFolder, FilesGoToTheUserFolders) {
  TempDir scratch;
  std::optional<ReadOnlyMount> mount;
  fs::path programDir = GetParam();
  if (programDir.empty()) {
    programDir = scratch.path() / "ro";
    mount.emplace(programDir);
    if (!mount->mounted()) {
      GTEST_SKIP() << "this machine can't mount a read-only tmpfs";
    }
  }
  TempDir home;
  ScopedEnv config("XDG_CONFIG_HOME", home.file("config"));
  ScopedEnv state("XDG_STATE_HOME", home.file("state"));

  const ProgramLocations where = chooseProgramLocations((programDir / "varnel.bin").string());

  EXPECT_EQ(where.settingsFile, home.file("config/varnel/varnel.ini"));
  EXPECT_EQ(where.workingDirectory, home.file("state/varnel"));
  EXPECT_TRUE(fs::is_directory(where.workingDirectory));
  EXPECT_TRUE(fs::is_directory(fs::path(where.settingsFile).parent_path()));
  EXPECT_FALSE(fs::exists(where.settingsFile));  // only the folders are made
}

INSTANTIATE_TEST_SUITE_P(Folders, ReadOnlyProgramFolder, ::testing::Values("/proc", ""));

TEST(ChooseProgramLocations, UnsetOrRelativeXdgVariablesFallBackToTheHomeFolder) {
  TempDir home;
  ScopedEnv homeVar("HOME", home.path().string());
  for (const std::optional<std::string>& value :
       {std::optional<std::string>{}, std::optional<std::string>{""},
        std::optional<std::string>{"relative/config"}}) {
    ScopedEnv config("XDG_CONFIG_HOME", value);
    ScopedEnv state("XDG_STATE_HOME", value);
    const ProgramLocations where = chooseProgramLocations("/proc/varnel");
    EXPECT_EQ(where.settingsFile, home.file(".config/varnel/varnel.ini"));
    EXPECT_EQ(where.workingDirectory, home.file(".local/state/varnel"));
    EXPECT_TRUE(fs::is_directory(where.workingDirectory));
  }
  EXPECT_FALSE(fs::exists("relative"));
}

TEST(ChooseProgramLocations, AFolderThatCannotBeMadeIsAnError) {
  TempDir home;
  test::writeFile(home.file("file"), "not a folder");
  ScopedEnv config("XDG_CONFIG_HOME", home.file("file"));
  ScopedEnv state("XDG_STATE_HOME", home.file("state"));
  EXPECT_THROW(chooseProgramLocations("/proc/varnel"), VarnelError);
}

}  // namespace
}  // namespace varnel
