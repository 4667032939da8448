// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>

#include "infra/atomic_file.h"
#include "infra/atomic_file_names.h"
#include "infra/file_io.h"
#include "infra/file_io_posix.h"
#include "infra/varnel_error.h"

namespace varnel {

namespace {

constexpr int kNameAttempts = 100;
// Linux gives up on a chain of links after 40 as well (ELOOP).
constexpr int kMaxLinks = 40;

[[noreturn]] void fail(const std::string& fileName, const char* step, int error) {
  throw VarnelError(fileName, std::string(step) + ": " + errnoText(error));
}

std::string directoryOf(const std::string& fileName) {
  const std::filesystem::path parent = std::filesystem::path(fileName).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

// The file a chain of symbolic links ends at; the name itself when it is no link (or
// does not exist). A link that can't be read is written over as a file would be.
std::string followLinks(const std::string& fileName) {
  std::filesystem::path current(fileName);
  for (int hop = 0; hop < kMaxLinks; ++hop) {
    char target[PATH_MAX];
    const ssize_t length = ::readlink(current.c_str(), target, sizeof target - 1);
    if (length < 0) {
      return current.string();
    }
    const std::filesystem::path next(std::string(target, static_cast<std::size_t>(length)));
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  throw VarnelError(fileName, "cannot write: too many levels of symbolic links");
}

// A name nobody else uses, beside the target. open(O_EXCL) rather than mkstemp() so that the
// umask applies to a new file.
int createTemporary(const std::string& fileName, std::string& tempName) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    tempName = temporaryFileCandidate(fileName);
    const int fd = ::open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) {
      return fd;
    }
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

unsigned long currentProcessId() { return static_cast<unsigned long>(::getpid()); }

bool processRuns(unsigned long pid) {
  return pid <= static_cast<unsigned long>(INT_MAX) &&
         (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

void writeFileAtomically(const std::string& fileName, std::string_view bytes) {
  // Errors name the file the caller gave; the work is done on the file a link points to.
  const std::string target = followLinks(fileName);
  // rename() needs only the directory's permission; a file its owner made read-only must
  // still refuse the write, as it would when written in place.
  if (::faccessat(AT_FDCWD, target.c_str(), F_OK, AT_EACCESS) == 0 &&
      ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    fail(fileName, "cannot write", errno);
  }

  std::string tempName;
  int fd = createTemporary(target, tempName);
  if (fd < 0) {
    fail(fileName, "cannot create a temporary file", errno);
  }

  // Everything below must remove the temporary file when it fails.
  auto abandon = [&](const char* step, int error) {
    if (fd >= 0) {
      ::close(fd);
    }
    ::unlink(tempName.c_str());
    fail(fileName, step, error);
  };

  // Replacing a file should not change who may read it.
  struct stat existing {};
  if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    if (::fchmod(fd, existing.st_mode & 07777) != 0) {
      abandon("cannot set permissions", errno);
    }
  }

  if (!writeAll(fd, {bytes})) {
    abandon("cannot write", errno);
  }
  if (::fsync(fd) != 0) {
    abandon("cannot flush to disk", errno);
  }
  // close() can report a deferred write error (NFS, quota); the descriptor is gone either way.
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) {
    abandon("cannot close", errno);
  }
  if (::rename(tempName.c_str(), target.c_str()) != 0) {
    abandon("cannot replace the file", errno);
  }

  // Makes the rename itself durable; the new content is in place already, so a failure
  // here is not worth reporting.
  const int dirFd = ::open(directoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
}

}  // namespace varnel
