// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/resource.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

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
  // Remounts it read-only, so that nothing in it can be created, changed or removed, not
  // even by root. False when that fails.
  bool makeReadOnly();
  const std::string& failure() const { return failure_; }

 private:
  std::filesystem::path dir_;
  bool mounted_ = false;
  std::string failure_;
};

// Takes from the calling thread, for the object's life, the rights that let root read and
// write any file (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH), so that a mode of 0200 keeps even
// root from reading. Capabilities belong to a thread: other threads keep theirs.
class WithoutFileAccessOverride {
 public:
  WithoutFileAccessOverride();
  ~WithoutFileAccessOverride();
  WithoutFileAccessOverride(const WithoutFileAccessOverride&) = delete;
  WithoutFileAccessOverride& operator=(const WithoutFileAccessOverride&) = delete;

 private:
  std::uint32_t previousEffective_[2] = {0, 0};
};

// For tests of code that must not block on a FIFO: should somebody still be stuck opening
// the FIFO for reading after `after`, opens it for writing once and closes it again, which
// lets that open return, so that the test fails instead of hanging. unblocked() tells
// whether that was needed.
class FifoUnblocker {
 public:
  explicit FifoUnblocker(std::string fifo,
                         std::chrono::milliseconds after = std::chrono::seconds(5));
  ~FifoUnblocker();
  FifoUnblocker(const FifoUnblocker&) = delete;
  FifoUnblocker& operator=(const FifoUnblocker&) = delete;

  bool unblocked() const;

 private:
  std::string fifo_;
  mutable std::mutex mutex_;
  std::condition_variable stop_;
  bool stopping_ = false;
  bool unblocked_ = false;
  std::thread thread_;
};

}  // namespace varnel::test
