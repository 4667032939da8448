// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "infra/program_paths.h"
#include "infra/varnel_error.h"
#include "support/fail_fs.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::TempDir;

// A read-only tmpfs over a fresh folder; a machine that forbids mounting gets none.
class ReadOnlyMount {
 public:
  explicit ReadOnlyMount(const fs::path& where) : where_(where) {
    fs::create_directories(where_);
    mounted_ = ::mount("tmpfs", where_.c_str(), "tmpfs", MS_RDONLY, nullptr) == 0;
  }
  ~ReadOnlyMount() {
    // Unmounts only what was mounted here. The detaching form works even if something still uses
    // the mount.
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
  // is_empty throws for a missing folder, so is_directory is asked first.
  return fs::is_directory(folder) && fs::is_empty(folder);
}

TEST(ProgramFilePath, NamesTheRunningExecutable) {
  const fs::path path = programFilePath();
  EXPECT_TRUE(path.is_absolute());
  // The name of the test program itself; it has to change along with the build target.
  EXPECT_EQ(path.filename(), "varnel_infra_tests");
  EXPECT_TRUE(fs::equivalent(path, "/proc/self/exe"));
}

TEST(ChooseProgramLocations, WritableProgramFolderKeepsEverythingBesideTheProgram) {
  TempDir programDir;
  TempDir home;
  // Neither folder exists yet, so if one were made it would show up in home.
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
  // Set after the file was written, since adding a file changes the folder's time too.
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
  // Declared after scratch, so it is unmounted before the folder under it is removed.
  std::optional<ReadOnlyMount> mount;
  fs::path programDir = GetParam();
  // The empty parameter stands for the tmpfs, which is mounted only in that case.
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

  // The program file need not exist, as only its path counts; the settings file is varnel.ini
  // although the program is called varnel.bin here.
  const ProgramLocations where = chooseProgramLocations((programDir / "varnel.bin").string());

  EXPECT_EQ(where.settingsFile, home.file("config/varnel/varnel.ini"));
  EXPECT_EQ(where.workingDirectory, home.file("state/varnel"));
  EXPECT_TRUE(fs::is_directory(where.workingDirectory));
  EXPECT_TRUE(fs::is_directory(fs::path(where.settingsFile).parent_path()));
  EXPECT_FALSE(fs::exists(where.settingsFile));  // only the folders are made
}

INSTANTIATE_TEST_SUITE_P(Folders, ReadOnlyProgramFolder, ::testing::Values("/proc", ""));

// Returns the folder it makes, so that a member initializer can create it before the next member
// mounts over it.
fs::path madeFolder(const fs::path& folder) {
  fs::create_directories(folder);
  return folder;
}

// The user's files beside the program in a folder that became read-only.
class UserFilesInAReadOnlyProgramFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running as well.
    if (!tmpfs_.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << tmpfs_.failure();
    test::writeFile((programDir_ / "varnel.ini").string(), "[SETTINGS]\r\nAutoRun=0\r\n");
    test::writeFile((programDir_ / "TL77.tls").string(), "seventy-seven");
    test::writeFile((programDir_ / "TL81.tls").string(), "eighty-one");
    // Comes last, because the files above can be written only while the mount is still writable.
    ASSERT_TRUE(tmpfs_.makeReadOnly()) << tmpfs_.failure();
  }
  ProgramLocations choose() {
    // SetUp writes no TLReglament.tls, which makes it the case of a file the program folder lacks.
    return chooseProgramLocations((programDir_ / "varnel").string(),
                                  {"TL77.tls", "TL81.tls", "TLReglament.tls"});
  }

  // The order of these members is needed: the folder must exist before the mount, and the mount
  // goes before scratch_ removes its folder. The variables take their values from home_, so they
  // follow it.
  TempDir scratch_;
  fs::path programDir_ = madeFolder(scratch_.path() / "program");
  test::SmallTmpfs tmpfs_{programDir_, 65536};
  TempDir home_;
  ScopedEnv config_{"XDG_CONFIG_HOME", home_.file("config")};
  ScopedEnv state_{"XDG_STATE_HOME", home_.file("state")};
};

TEST_F(UserFilesInAReadOnlyProgramFolder, AreCopiedOnceIntoTheUserFoldersAndKept) {
  const ProgramLocations where = choose();
  EXPECT_EQ(where.settingsFile, home_.file("config/varnel/varnel.ini"));
  EXPECT_EQ(test::readFile(where.settingsFile), "[SETTINGS]\r\nAutoRun=0\r\n");
  EXPECT_EQ(test::readFile(home_.file("state/varnel/TL77.tls")), "seventy-seven");
  EXPECT_EQ(test::readFile(home_.file("state/varnel/TL81.tls")), "eighty-one");
  // What the program folder doesn't have is not made up, and nothing half-copied is left.
  EXPECT_EQ(test::directoryEntries(home_.file("state/varnel")),
            (std::set<std::string>{"TL77.tls", "TL81.tls"}));
  // One line for the settings file and one for each of the two tables; the missing third table
  // gets none.
  ASSERT_EQ(where.logLines.size(), 3u);
  EXPECT_NE(where.logLines[0].find((programDir_ / "varnel.ini").string()), std::string::npos);
  EXPECT_NE(where.logLines[1].find(home_.file("state/varnel/TL77.tls")), std::string::npos);
  // The originals are all still there.
  EXPECT_EQ(test::directoryEntries(programDir_),
            (std::set<std::string>{"TL77.tls", "TL81.tls", "varnel.ini"}));

  // Once: what the program wrote since is never overwritten by the old files.
  test::writeFile(home_.file("state/varnel/TL77.tls"), "newer");
  // The second call finds the copies in place, so it copies nothing and has nothing to log.
  EXPECT_TRUE(choose().logLines.empty());
  EXPECT_EQ(test::readFile(home_.file("state/varnel/TL77.tls")), "newer");
}

TEST_F(UserFilesInAReadOnlyProgramFolder, AFileThatCantBeCopiedIsLeftOutWithALogLine) {
  fs::create_directories(home_.file("state/varnel"));
  // Covers just the state folder, so the tables can't be copied while the settings file, in the
  // config folder, still can.
  test::SmallTmpfs fullState(home_.file("state/varnel"), 65536);
  if (!fullState.mounted() || !fullState.makeReadOnly()) GTEST_SKIP() << fullState.failure();

  const ProgramLocations where = choose();
  EXPECT_EQ(test::readFile(where.settingsFile), "[SETTINGS]\r\nAutoRun=0\r\n");
  EXPECT_TRUE(fs::is_empty(home_.file("state/varnel")));
  // The copied settings file comes first, then a line for each table that failed.
  ASSERT_EQ(where.logLines.size(), 3u);
  EXPECT_EQ(where.logLines[1].rfind("Can't copy " + (programDir_ / "TL77.tls").string(), 0), 0u)
      << where.logLines[1];
}

TEST(ChooseProgramLocations, UnsetOrRelativeXdgVariablesFallBackToTheHomeFolder) {
  TempDir home;
  ScopedEnv homeVar("HOME", home.path().string());
  // Unset, empty and relative must all count as not set. Later rounds find the folders made by the
  // first one.
  for (const std::optional<std::string>& value :
       {std::optional<std::string>{}, std::optional<std::string>{""},
        std::optional<std::string>{"relative/config"}}) {
    ScopedEnv config("XDG_CONFIG_HOME", value);
    ScopedEnv state("XDG_STATE_HOME", value);
    // Nothing can be created in /proc, not even by root, which forces the choice of the user
    // folders.
    const ProgramLocations where = chooseProgramLocations("/proc/varnel");
    EXPECT_EQ(where.settingsFile, home.file(".config/varnel/varnel.ini"));
    EXPECT_EQ(where.workingDirectory, home.file(".local/state/varnel"));
    EXPECT_TRUE(fs::is_directory(where.workingDirectory));
  }
  // Had the relative value been used, the folder would have appeared in the current directory.
  EXPECT_FALSE(fs::exists("relative"));
}

TEST(ChooseProgramLocations, AFolderThatCannotBeMadeIsAnError) {
  TempDir home;
  test::writeFile(home.file("file"), "not a folder");
  // A regular file stands where the config folder should be, so no folder can be made below it.
  ScopedEnv config("XDG_CONFIG_HOME", home.file("file"));
  ScopedEnv state("XDG_STATE_HOME", home.file("state"));
  EXPECT_THROW(chooseProgramLocations("/proc/varnel"), VarnelError);
}

}  // namespace
}  // namespace varnel
