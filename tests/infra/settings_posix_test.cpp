#include <gtest/gtest.h>

#include <set>
#include <string>

#include "infra/settings.h"
#include "infra/varnel_error.h"
#include "support/fail_fs.h"
#include "support/temp_dir.h"

namespace varnel {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

TEST(Settings, ARefusedWriteStopsSaveAtThatKey) {
  TempDir dir;
  const std::string ini = dir.file("varnel.ini");
  const std::string old = "[SETTINGS]\r\nSkinName=Golden\r\n";
  writeFile(ini, old);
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
  EXPECT_EQ(readFile(ini), afterSkinName);
  EXPECT_EQ(test::directoryEntries(dir.path()), std::set<std::string>{"varnel.ini"});
}

}  // namespace
}  // namespace varnel
