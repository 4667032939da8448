// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <string>

#include "infra/varnel_error.h"
#include "releases/release_table.h"
#include "support/fail_fs.h"
#include "support/temp_dir.h"

namespace varnel {
namespace {

using test::readFile;
using test::TempDir;

// Saving and loading a release table are tried against refusals that come from the operating
// system: a file size limit while writing, and files that can't be opened for reading. A refused
// save must leave the earlier file's bytes as they were, and a refused open must leave the table's
// rows in place and return without waiting.
TEST(ReleaseTableState, AWriteRefusedForSpaceKeepsTheOldFile) {
  TempDir dir;
  const std::string name = dir.file("TL77.tls");
  ReleaseTable old(TableLayout::Platform);
  old.setCell(old.appendRow(), 0, "old");
  old.SaveState(name);
  const std::string before = readFile(name);

  ReleaseTable table(TableLayout::Platform);
  for (int i = 0; i < 5; ++i) {
    table.setCell(table.appendRow(), 0, "Бухгалтерия предприятия");
  }
  bool refused = false;
  try {
    // The limit is the old file's size, which the five longer rows exceed, so the write is refused
    // for space.
    test::FileSizeLimit limit(before.size());
    table.SaveState(name);
  } catch (const VarnelError&) {
    refused = true;
  }
  EXPECT_TRUE(refused);
  EXPECT_EQ(readFile(name), before);
}

// Only a regular file is read, and opening one never waits: a FIFO would block the program
// before its window appears.
TEST(ReleaseTableState, AFifoADeviceOrAWriteOnlyFileCannotBeOpenedAndNothingBlocks) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.file("fifo.tls").c_str(), 0600), 0);
  ASSERT_EQ(::mknod(dir.file("null.tls").c_str(), S_IFCHR | 0600, ::makedev(1, 3)), 0);
  test::writeFile(dir.file("writeonly.tls"), "{}");
  // Mode 0200 allows writing but not reading. A process with root's override could read it anyway,
  // hence the guard around the load.
  ASSERT_EQ(::chmod(dir.file("writeonly.tls").c_str(), 0200), 0);
  for (const std::string& name :
       {dir.file("fifo.tls"), dir.file("null.tls"), dir.file("writeonly.tls")}) {
    SCOPED_TRACE(name);
    ReleaseTable table(TableLayout::Platform);
    table.setCell(table.appendRow(), 0, "kept");
    {
      test::WithoutFileAccessOverride asAnyUser;
      // Opening a FIFO for reading normally waits for a writer; the unblocker reports if it had to
      // end such a wait.
      test::FifoUnblocker unblocker(name);
      try {
        table.LoadState(name);
        ADD_FAILURE() << "no error";
      } catch (const VarnelError& error) {
        EXPECT_EQ(error.subject(), name);
        EXPECT_EQ(error.reason().rfind("cannot open", 0), 0u) << error.reason();
      }
      EXPECT_FALSE(unblocker.unblocked()) << "the open blocked";
    }
    ASSERT_EQ(table.rowCount(), 1u);
    EXPECT_EQ(table.getCell(0, 0), Cell("kept"));
  }
}

}  // namespace
}  // namespace varnel
