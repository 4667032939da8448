// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <set>
#include <string>

#include "infra/atomic_file.h"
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

// The UTF-8 name must reach the system as the same characters: through the ANSI code page
// Cyrillic letters would turn into question marks or into other letters.
TEST(WriteFileAtomicallyOnWindows, CyrillicNamesStayTheSame) {
  TempDir dir;
  const std::string folder = dir.file("Программы 1С");
  fs::create_directory(pathFromUtf8(folder));
  const std::string target = folder + "\\Таблица.tls";

  writeFileAtomically(target, "first");
  writeFileAtomically(target, "second");
  EXPECT_EQ(readWholeFile(target), "second");
  EXPECT_EQ(directoryEntries(pathFromUtf8(folder)), std::set<std::string>{"Таблица.tls"});
  EXPECT_TRUE(fs::exists(fs::path(dir.path()) / L"Программы 1С" / L"Таблица.tls"));
}

TEST_F(FailedWrite, AFileMarkedReadOnlyIsNotReplaced) {
  const std::wstring name = pathFromUtf8(target_).wstring();
  ASSERT_TRUE(SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_READONLY));
  expectRefused(target_, "new");
  SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
  expectOldFileIntact(dir_.path());
}

// Another program holds the file open and shares it with nobody.
TEST_F(FailedWrite, AFileHeldOpenByAnotherProgram) {
  const HANDLE held = CreateFileW(pathFromUtf8(target_).c_str(), GENERIC_READ, 0, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  expectRefused(target_, "new");
  CloseHandle(held);
  EXPECT_EQ(readFile(target_), old_);
  // Wine's ReplaceFileW may leave a backup of its own ("rfe*.tmp"); none of ours may stay.
  for (const std::string& entry : directoryEntries(dir_.path())) {
    EXPECT_EQ(entry.find(".TL77.tls.tmp"), std::string::npos) << entry;
  }
}

}  // namespace
}  // namespace varnel
