// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/fail_fs.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace varnel::test {

// Creates conditions under which file access fails, or keeps a test from hanging on a FIFO, for
// the life of an object. Three guards change process, mount or thread state in the constructor and
// undo it in the destructor; the size limit and the capability guard save the old values first for
// that. The tmpfs keeps a mount failure as text, where the other two throw. The FIFO helper runs a
// timer thread that its destructor wakes and joins.
FileSizeLimit::FileSizeLimit(rlim_t bytes) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  if (sigaction(SIGXFSZ, &ignore, &previousAction_) != 0 ||
      getrlimit(RLIMIT_FSIZE, &previous_) != 0) {
    throw std::runtime_error("cannot prepare the file size limit");
  }
  rlimit limit = previous_;
  // Only the soft limit moves. The hard limit stays, so the destructor can raise the soft one
  // again without privilege; a value above the hard limit makes setrlimit fail.
  limit.rlim_cur = bytes;
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
    throw std::runtime_error(std::string("setrlimit: ") + std::strerror(errno));
  }
}

FileSizeLimit::~FileSizeLimit() {
  setrlimit(RLIMIT_FSIZE, &previous_);
  sigaction(SIGXFSZ, &previousAction_, nullptr);
}

SmallTmpfs::SmallTmpfs(const std::filesystem::path& dir, std::size_t bytes) : dir_(dir) {
  const std::string options = "size=" + std::to_string(bytes);
  if (mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
    mounted_ = true;
  } else {
    failure_ = std::strerror(errno);
  }
}

bool SmallTmpfs::makeReadOnly() {
  if (!mounted_) return false;
  if (mount("tmpfs", dir_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
            nullptr) == 0) {
    return true;
  }
  failure_ = std::strerror(errno);
  return false;
}

SmallTmpfs::~SmallTmpfs() {
  if (mounted_) {
    // Detaches lazily, so a file still open inside does not make the unmount fail as busy.
    umount2(dir_.c_str(), MNT_DETACH);
  }
}

namespace {

constexpr std::uint32_t kAccessOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

// The raw calls: they act on the calling thread alone.
void capabilities(__user_cap_data_struct (&data)[2], bool set) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  const long result =
      set ? ::syscall(SYS_capset, &header, data) : ::syscall(SYS_capget, &header, data);
  if (result != 0) {
    throw std::runtime_error(std::string("capget/capset: ") + std::strerror(errno));
  }
}

}  // namespace

WithoutFileAccessOverride::WithoutFileAccessOverride() {
  __user_cap_data_struct data[2]{};
  capabilities(data, false);
  previousEffective_[0] = data[0].effective;
  previousEffective_[1] = data[1].effective;
  // Both bits lie in the first word, as capabilities 1 and 2 (mask 2 + 4 = 6). The permitted set
  // is untouched, which lets the destructor raise them again on the same thread.
  data[0].effective &= ~kAccessOverrides;
  capabilities(data, true);
}

WithoutFileAccessOverride::~WithoutFileAccessOverride() {
  __user_cap_data_struct data[2]{};
  try {
    capabilities(data, false);
    data[0].effective = previousEffective_[0];
    data[1].effective = previousEffective_[1];
    capabilities(data, true);
  } catch (const std::runtime_error&) {
    // Nothing to be done in a destructor; the test's own checks still report.
  }
}

FifoUnblocker::FifoUnblocker(std::string fifo, std::chrono::milliseconds after)
    : fifo_(std::move(fifo)) {
  thread_ = std::thread([this, after] {
    std::unique_lock lock(mutex_);
    // The predicate also catches a stop set before the wait begins. After a timeout the lock is
    // held again, which covers the write to unblocked_.
    if (stop_.wait_for(lock, after, [this] { return stopping_; })) {
      return;
    }
    // Succeeds only while a reader has the FIFO open, a blocked one included.
    const int fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      unblocked_ = true;
      ::close(fd);
    }
  });
}

FifoUnblocker::~FifoUnblocker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stop_.notify_all();
  thread_.join();
}

bool FifoUnblocker::unblocked() const {
  std::lock_guard lock(mutex_);
  return unblocked_;
}

}  // namespace varnel::test
