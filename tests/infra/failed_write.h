// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "infra/atomic_file.h"
#include "infra/varnel_error.h"
#include "support/temp_dir.h"

namespace varnel::test {

// Every failure must leave the old file as it was and no temporary file behind.
class FailedWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    target_ = dir_.file("TL77.tls");
    writeFile(target_, old_);
  }

  // The error must name the target exactly as the caller passed it and give some reason. Another
  // kind of exception is not caught here and fails the test.
  void expectRefused(const std::string& target, const std::string& bytes) {
    try {
      writeFileAtomically(target, bytes);
      ADD_FAILURE() << "the write was not refused";
    } catch (const VarnelError& error) {
      EXPECT_EQ(error.subject(), target);
      EXPECT_FALSE(error.reason().empty());
    }
  }

  // The folder is a parameter because a test may point target_ into a subfolder.
  void expectOldFileIntact(const std::filesystem::path& dir) {
    EXPECT_EQ(readFile(target_), old_);
    EXPECT_EQ(directoryEntries(dir), std::set<std::string>{"TL77.tls"});
  }

  TempDir dir_;
  // Not const: a test may redirect it before the checks, which read it anew.
  std::string target_;
  const std::string old_ = "{\"rows\": [\"old content\"]}\n";
};

}  // namespace varnel::test
