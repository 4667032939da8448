// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "infra/atomic_file.h"
#include "infra/failed_write.h"
#include "infra/varnel_error.h"
#include "support/fail_fs.h"
#include "support/temp_dir.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using test::directoryEntries;
using test::FailedWrite;
using test::readFile;
using test::TempDir;
using test::writeFile;

mode_t modeOf(const std::string& fileName) {
  struct stat info {};
  EXPECT_EQ(::stat(fileName.c_str(), &info), 0);
  return info.st_mode & 07777;
}

TEST(WriteFileAtomically, KeepsThePermissionsOfTheFileItReplaces) {
  TempDir dir;
  const std::string target = dir.file("settings.ini");
  writeFile(target, "old");
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);

  writeFileAtomically(target, "new");
  EXPECT_EQ(modeOf(target), 0640u);

  // A new file gets the usual permissions through the umask, not mkstemp's 0600.
  const mode_t previous = ::umask(022);
  writeFileAtomically(dir.file("fresh"), "x");
  ::umask(previous);
  EXPECT_EQ(modeOf(dir.file("fresh")), 0644u);
}

TEST(WriteFileAtomically, WritesThroughASymbolicLinkToTheFileItNames) {
  TempDir dir;
  fs::create_directory(dir.path() / "real");
  writeFile(dir.file("real/TL77.tls"), "old");
  // A relative link, resolved against the link's own folder, and a link to that link.
  fs::create_symlink("real/TL77.tls", dir.path() / "TL77.tls");
  fs::create_symlink("TL77.tls", dir.path() / "TL81.tls");

  writeFileAtomically(dir.file("TL81.tls"), "new");
  EXPECT_TRUE(fs::is_symlink(dir.path() / "TL77.tls"));
  EXPECT_TRUE(fs::is_symlink(dir.path() / "TL81.tls"));
  EXPECT_EQ(readFile(dir.file("real/TL77.tls")), "new");
  EXPECT_EQ(directoryEntries(dir.path() / "real"), std::set<std::string>{"TL77.tls"});

  // A link to a file that does not exist yet creates that file.
  fs::create_symlink("real/later.tls", dir.path() / "later.tls");
  writeFileAtomically(dir.file("later.tls"), "first");
  EXPECT_TRUE(fs::is_symlink(dir.path() / "later.tls"));
  EXPECT_EQ(readFile(dir.file("real/later.tls")), "first");
}

pid_t endedProcess() {
  const pid_t child = ::fork();
  if (child == 0) {
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

TEST(RemoveStaleTemporaryFiles, RemovesOnlyOurLeftoversOfEndedProcesses) {
  TempDir dir;
  const std::string dead = std::to_string(endedProcess());
  const std::string self = std::to_string(::getpid());
  // Process 1 runs as long as the system does.
  const std::string kept[] = {
      "TL77.tls",
      ".TL77.tls.tmp-1-123-0",
      ".TL77.tls.tmp-" + self + "-5-6",
      ".TL77.tls.tmp-" + dead,            // not a name of ours
      ".TL77.tls.tmp-" + dead + "-1-x",   // nor this
      ".other.tls.tmp-" + dead + "-1-2",  // a file that was not named
      "TL81.tls.tmp-" + dead + "-1-2",    // no leading dot
  };
  for (const std::string& name : kept) {
    writeFile(dir.file(name), "x");
  }
  writeFile(dir.file(".TL77.tls.tmp-" + dead + "-4242-7"), "half");
  writeFile(dir.file(".TLReglament.tls.tmp-" + dead + "-1-0"), "half");
  fs::create_directory(dir.path() / (".TL81.tls.tmp-" + dead + "-1-0"));

  removeStaleTemporaryFiles(dir.path().string(), {"TL77.tls", "TL81.tls", "TLReglament.tls"});

  std::set<std::string> expected(std::begin(kept), std::end(kept));
  expected.insert(".TL81.tls.tmp-" + dead + "-1-0");  // a folder is not our file
  EXPECT_EQ(directoryEntries(dir.path()), expected);
}

TEST_F(FailedWrite, FileSizeLimitExceeded) {
  const std::string bigger(4096, 'n');
  std::string failure = "the write was not refused";
  try {
    test::FileSizeLimit limit(1024);
    writeFileAtomically(target_, bigger);
  } catch (const VarnelError& error) {
    failure = error.reason();
  }
  EXPECT_NE(failure.find(std::strerror(EFBIG)), std::string::npos) << failure;
  expectOldFileIntact(dir_.path());
}

TEST_F(FailedWrite, FileSystemFull) {
  const fs::path small = dir_.path() / "small";
  fs::create_directory(small);
  test::SmallTmpfs tmpfs(small, 8192);
  if (!tmpfs.mounted()) {
    GTEST_SKIP() << "cannot mount a tmpfs here: " << tmpfs.failure();
  }
  target_ = (small / "TL77.tls").string();
  writeFile(target_, old_);

  expectRefused(target_, std::string(64 * 1024, 'n'));
  expectOldFileIntact(small);
}

// rename() would replace a read-only file just as well, since it needs only the folder's
// permission. Root may write anyway, so as root the check runs in a child that gives up
// its rights first.
TEST_F(FailedWrite, AReadOnlyFileIsNotReplaced) {
  ASSERT_EQ(::chmod(target_.c_str(), 0444), 0);
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0777), 0);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 && ::setresuid(65534, 65534, 65534) != 0) {
      ::_exit(3);
    }
    try {
      writeFileAtomically(target_, "new");
    } catch (const VarnelError&) {
      ::_exit(0);
    }
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the read-only file was replaced; 3: setresuid failed";
  expectOldFileIntact(dir_.path());
}

}  // namespace
}  // namespace varnel
