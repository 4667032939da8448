// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/temp_dir.h"

#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>

#include "infra/file_io.h"

namespace varnel::test {

// Gives tests a throwaway directory, a temporary change of working directory, and file helpers
// whose string names are UTF-8. Constructors throw when they fail, while destructors drop
// filesystem errors through std::error_code. Declare a CurrentDirectory after the TempDir it
// enters: it is then destroyed first, and the process has left the folder before its removal.
TempDir::TempDir() {
  // create_directory() says whether it made the folder, so a name taken meanwhile is
  // simply passed over, as mkdtemp does.
  std::random_device device;
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate = base / ("varnel-test-" + std::to_string(device()));
    // False means the name exists, so another number is drawn; other failures throw at once.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary directory in " + utf8FromPath(base));
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests may leave read-only folders behind; make them writable so they can go.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // The iterator enters a folder only on the next increment, so the added rights come in time
    // for listing it.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  // The walk yields only what lies below path_, never path_ itself.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::file(const std::string& name) const {
  return utf8FromPath(path_ / pathFromUtf8(name));
}

CurrentDirectory::CurrentDirectory(const std::filesystem::path& dir)
    : previous_(std::filesystem::current_path()) {
  // If this throws, the destructor does not run, and the old directory is still current.
  std::filesystem::current_path(dir);
}

CurrentDirectory::~CurrentDirectory() {
  std::error_code ec;
  std::filesystem::current_path(previous_, ec);
}

std::string readFile(const std::string& fileName) { return readWholeFile(fileName, FileKind::Any); }

void writeFile(const std::string& fileName, const std::string& bytes) {
  std::ofstream out(pathFromUtf8(fileName), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    throw std::runtime_error("cannot write " + fileName);
  }
}

// Lists one level only; the set makes the result independent of iteration order.
std::set<std::string> directoryEntries(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.insert(utf8FromPath(entry.path().filename()));
  }
  return names;
}

}  // namespace varnel::test
