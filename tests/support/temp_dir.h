#pragma once

#include <filesystem>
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
  std::string file(const std::string& name) const { return (path_ / name).string(); }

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

std::string readFile(const std::string& fileName);
void writeFile(const std::string& fileName, const std::string& bytes);

}  // namespace varnel::test
