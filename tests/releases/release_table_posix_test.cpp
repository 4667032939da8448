#include <gtest/gtest.h>

#include <string>

#include "infra/varnel_error.h"
#include "releases/release_table.h"
#include "support/fail_fs.h"
#include "support/temp_dir.h"

namespace varnel {
namespace {

using test::readFile;
using test::TempDir;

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
    test::FileSizeLimit limit(before.size());
    table.SaveState(name);
  } catch (const VarnelError&) {
    refused = true;
  }
  EXPECT_TRUE(refused);
  EXPECT_EQ(readFile(name), before);
}

}  // namespace
}  // namespace varnel
