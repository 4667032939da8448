// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace varnel::test {

// A fresh directory under the system's temporary folder, removed with everything in it
// when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The UTF-8 path of a name (or a relative path) inside the directory.
  std::string file(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

// Makes the directory the current one for the object's life.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::filesystem::path& dir);
  ~CurrentDirectory();

 private:
  std::filesystem::path previous_;
};

// Files named by UTF-8 paths, the way the program names them.
std::string readFile(const std::string& fileName);
void writeFile(const std::string& fileName, const std::string& bytes);

// The names of the entries in the directory, to see that no temporary file was left.
std::set<std::string> directoryEntries(const std::filesystem::path& dir);

}  // namespace varnel::test
