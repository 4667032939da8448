#pragma once

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>

namespace varnel::test {

// Makes every write that would grow a file of this process beyond `bytes` fail with EFBIG,
// the way a full disk refuses it. SIGXFSZ is ignored meanwhile, so the write returns an
// error instead of ending the process. Check results after the object is gone: the limit
// also cuts test output that goes to a file.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  struct sigaction previousAction_ {};
};

// A tmpfs of `bytes` mounted on the directory for the object's life. Mounting needs root
// (or the right to mount); mounted() tells whether it worked.
class SmallTmpfs {
 public:
  SmallTmpfs(const std::filesystem::path& dir, std::size_t bytes);
  ~SmallTmpfs();
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& failure() const { return failure_; }

 private:
  std::filesystem::path dir_;
  bool mounted_ = false;
  std::string failure_;
};

}  // namespace varnel::test
