#include "support/fail_fs.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace varnel::test {

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  if (sigaction(SIGXFSZ, &ignore, &previousAction_) != 0 ||
      getrlimit(RLIMIT_FSIZE, &previous_) != 0) {
    throw std::runtime_error("cannot prepare the file size limit");
  }
  rlimit limit = previous_;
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

SmallTmpfs::~SmallTmpfs() {
  if (mounted_) {
    umount2(dir_.c_str(), MNT_DETACH);
  }
}

}  // namespace varnel::test
