// SPDX-License-Identifier: GPL-3.0-or-later
#include "infra/atomic_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "infra/atomic_file_names.h"
#include "infra/failed_write.h"
#include "infra/file_io.h"
#include "support/temp_dir.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using test::directoryEntries;
using test::FailedWrite;
using test::readFile;
using test::TempDir;
using test::writeFile;

// Checks writeFileAtomically on cases that need no system-specific calls, with a real file in a
// fresh TempDir each time. Successful writes are judged twice: the target must read back byte for
// byte, and the folder listing must show no leftover beside it. Refused writes go through the
// FailedWrite fixture, which puts an old file in place first and offers the checks for the error
// and for the untouched content.
TEST(WriteFileAtomically, CreatesAndReplacesTheWholeContent) {
  TempDir dir;
  const std::string target = dir.file("state.tls");
  // The length is given because the text has a zero byte inside: a, 0, b, CR, LF and FF make 6,
  // while a plain literal would stop after the a.
  const std::string binary("a\0b\r\n\xFF", 6);

  writeFileAtomically(target, binary);
  EXPECT_EQ(readFile(target), binary);

  // A shorter content leaves nothing of the longer one behind.
  writeFileAtomically(target, "x");
  EXPECT_EQ(readFile(target), "x");
  writeFileAtomically(target, "");
  EXPECT_EQ(readFile(target), "");
  EXPECT_EQ(directoryEntries(dir.path()), std::set<std::string>{"state.tls"});
}

TEST(WriteFileAtomically, ARelativeNameLandsInTheCurrentDirectory) {
  TempDir dir;
  test::CurrentDirectory here(dir.path());
  writeFileAtomically("TL77.tls", "rows");
  EXPECT_EQ(readFile(dir.file("TL77.tls")), "rows");
  EXPECT_EQ(directoryEntries(dir.path()), std::set<std::string>{"TL77.tls"});
}

// The writer's temporary names are the ones a later start takes for this process's leftovers.
TEST(WriteFileAtomically, TemporaryNamesSitBesideTheTargetAndNameTheirProcess) {
  TempDir dir;
  const std::string target = dir.file("Таблица.tls");
  const std::string first = temporaryFileCandidate(target);
  const std::string second = temporaryFileCandidate(target);
  EXPECT_NE(first, second);
  for (const std::string& name : {first, second}) {
    const fs::path path = pathFromUtf8(name);
    EXPECT_EQ(path.parent_path(), pathFromUtf8(target).parent_path()) << name;
    EXPECT_EQ(temporaryFileOwner(utf8FromPath(path.filename()), "Таблица.tls"), currentProcessId())
        << name;
  }
  // A bare name must stay bare, so the temporary file is made in the current directory too.
  EXPECT_EQ(temporaryFileCandidate("TL77.tls").find_first_of("/\\"), std::string::npos);
}

TEST_F(FailedWrite, DirectoryDoesNotExist) {
  expectRefused(dir_.file("missing/TL77.tls"), "new");
  expectOldFileIntact(dir_.path());
  EXPECT_FALSE(fs::exists(dir_.path() / "missing"));
}

TEST_F(FailedWrite, ADirectoryStandsWhereTheFileShouldBe) {
  fs::remove(target_);
  fs::create_directory(target_);
  // With a file inside, losing the folder's content would show. expectOldFileIntact does not fit
  // here, as target_ is now a folder and can't be read as the old file.
  writeFile(target_ + "/inside", "kept");

  expectRefused(target_, "new");
  EXPECT_TRUE(fs::is_directory(target_));
  EXPECT_EQ(readFile(target_ + "/inside"), "kept");
  EXPECT_EQ(directoryEntries(dir_.path()), std::set<std::string>{"TL77.tls"});
}

}  // namespace
}  // namespace varnel
