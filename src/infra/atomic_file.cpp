// SPDX-License-Identifier: GPL-3.0-or-later
#include "infra/atomic_file.h"

#include <atomic>
#include <filesystem>
#include <random>
#include <system_error>

#include "infra/atomic_file_names.h"
#include "infra/file_io.h"

namespace varnel {

namespace {

constexpr std::string_view kTemporaryInfix = ".tmp-";
// Above any process id of either system.
constexpr unsigned long kMaxPid = 0xFFFFFFFFul;

}  // namespace

std::string temporaryFilePrefix(std::string_view targetName) {
  return "." + std::string(targetName) + std::string(kTemporaryInfix);
}

std::string temporaryFileCandidate(const std::string& fileName) {
  static std::atomic<unsigned> counter{0};
  std::random_device device;
  const std::filesystem::path target = pathFromUtf8(fileName);
  const std::string name = temporaryFilePrefix(utf8FromPath(target.filename())) +
                           std::to_string(currentProcessId()) + "-" + std::to_string(device()) +
                           "-" + std::to_string(counter++);
  return utf8FromPath(target.parent_path() / pathFromUtf8(name));
}

unsigned long temporaryFileOwner(std::string_view name, std::string_view targetName) {
  const std::string prefix = temporaryFilePrefix(targetName);
  if (name.substr(0, prefix.size()) != prefix) {
    return 0;
  }
  name.remove_prefix(prefix.size());
  // <pid>-<random>-<counter>, each a run of digits.
  unsigned long pid = 0;
  // Counts the dashes passed. For target a.txt, ".a.txt.tmp-42-7-0" leaves "42-7-0", which ends
  // with fields at 2 and digits true, giving 42; "42-7" ends with fields at 1, and "42--0" stops
  // at the empty field, so both give 0.
  int fields = 0;
  bool digits = false;
  for (const char c : name) {
    if (c >= '0' && c <= '9') {
      if (fields == 0) {
        pid = pid * 10 + static_cast<unsigned long>(c - '0');
        if (pid > kMaxPid) {
          return 0;
        }
      }
      digits = true;
    } else if (c == '-' && digits && fields < 2) {
      ++fields;
      digits = false;
    } else {
      return 0;
    }
  }
  return fields == 2 && digits ? pid : 0;
}

void removeStaleTemporaryFiles(const std::string& directory,
                               const std::vector<std::string>& targetNames) {
  std::error_code error;
  std::filesystem::directory_iterator entries(pathFromUtf8(directory), error);
  if (error) {
    return;
  }
  for (const std::filesystem::directory_entry& entry : entries) {
    const std::string name = utf8FromPath(entry.path().filename());
    for (const std::string& target : targetNames) {
      const unsigned long owner = temporaryFileOwner(name, target);
      std::error_code statError;
      // The 0 test comes first, so processRuns is never asked about a name that didn't match.
      // is_regular_file follows links, hence the separate symlink test.
      if (owner != 0 && owner != currentProcessId() && !processRuns(owner) &&
          entry.is_regular_file(statError) && !entry.is_symlink(statError)) {
        std::filesystem::remove(entry.path(), statError);
      }
    }
  }
}

}  // namespace varnel
