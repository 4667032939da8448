// SPDX-License-Identifier: GPL-3.0-or-later
#include "infra/file_io.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include "infra/varnel_error.h"
#include "support/temp_dir.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

TEST(ReadWholeFile, ReadsEveryByte) {
  TempDir dir;
  // Bigger than one read, with the bytes a text mode would change.
  std::string bytes("a\0b\r\n\x1A\xFF", 7);
  // Doubles 7 bytes 15 times, to 229376.
  while (bytes.size() < 200000) {
    bytes += bytes;
  }
  writeFile(dir.file("big"), bytes);
  EXPECT_EQ(readWholeFile(dir.file("big")), bytes);
  writeFile(dir.file("empty"), "");
  EXPECT_EQ(readWholeFile(dir.file("empty")), "");
}

TEST(ReadWholeFile, FailuresNameTheFileAndTheStep) {
  TempDir dir;
  fs::create_directory(dir.path() / "folder");
  for (const FileKind kind : {FileKind::Regular, FileKind::Any}) {
    // A folder can often be opened and fails just when it is read, so either step may be named in
    // the reason.
    for (const std::string& name : {dir.file("missing"), dir.file("folder")}) {
      try {
        readWholeFile(name, kind);
        ADD_FAILURE() << "no error for " << name;
      } catch (const VarnelError& error) {
        EXPECT_EQ(error.subject(), name);
        const std::string reason = error.reason();
        EXPECT_TRUE(reason.rfind("cannot open: ", 0) == 0 || reason.rfind("cannot read: ", 0) == 0)
            << reason;
      }
    }
  }
}

TEST(AppendToFile, CreatesTheFileThenAppends) {
  TempDir dir;
  const std::string name = dir.file("log.log");
  EXPECT_TRUE(appendToFile(name, {"first", "\r\n"}));
  // Empty pieces add nothing, and the pieces of one call follow each other without a separator.
  EXPECT_TRUE(appendToFile(name, {"", "second", "", "\r\n"}));
  EXPECT_EQ(readFile(name), "first\r\nsecond\r\n");

  fs::create_directory(dir.path() / "folder");
  EXPECT_FALSE(appendToFile(dir.file("folder"), {"lost"}));
  // The parent folder is missing and isn't created for the append.
  EXPECT_FALSE(appendToFile(dir.file("missing/log.log"), {"lost"}));
}

TEST(FileNames, Utf8NamesReachTheFileSystemUnchanged) {
  TempDir dir;
  const std::string folder = dir.file("Варнел 1.0");
  fs::create_directory(pathFromUtf8(folder));
  const std::string name = folder + "/Таблица №1.tls";
  writeFile(name, "rows");
  EXPECT_EQ(readWholeFile(name), "rows");
  EXPECT_EQ(test::directoryEntries(pathFromUtf8(folder)), std::set<std::string>{"Таблица №1.tls"});
  // The name survives the way to a path and back byte for byte.
  EXPECT_EQ(utf8FromPath(pathFromUtf8(name)), name);
}

TEST(ErrnoText, IsTheSystemsText) { EXPECT_EQ(errnoText(ENOENT), "No such file or directory"); }

}  // namespace
}  // namespace varnel
