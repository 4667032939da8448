// SPDX-License-Identifier: GPL-3.0-or-later
#include "infra/file_io_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

#include "infra/file_io.h"
#include "infra/varnel_error.h"

namespace varnel {

// Moves whole byte strings between memory and POSIX descriptors, going on after short transfers.
// writeAll gathers pieces for writev and repeats until the group is out. appendToFile opens its
// file and hands the descriptor to writeAll, telling failure by its result because it may not
// throw. readWholeFile stands apart: it checks the open descriptor, reads in blocks up to a byte
// limit, and reports trouble by exceptions.
bool writeAll(int fd, std::initializer_list<std::string_view> pieces) noexcept {
  // In groups of a few pieces on the stack: the log writes from where nothing may throw.
  constexpr std::size_t kGroup = 8;
  auto piece = pieces.begin();
  while (piece != pieces.end()) {
    iovec group[kGroup];
    std::size_t count = 0;
    for (; piece != pieces.end() && count < kGroup; ++piece) {
      // An empty piece takes no slot: a group of empty ones alone would make writev return 0,
      // which counts as an error below.
      if (!piece->empty()) {
        group[count++] = {const_cast<char*>(piece->data()), piece->size()};
      }
    }
    iovec* next = group;
    while (count > 0) {
      const ssize_t written = ::writev(fd, next, static_cast<int>(count));
      if (written < 0) {
        if (errno == EINTR) {
          continue;
        }
        return false;
      }
      if (written == 0) {
        errno = EIO;
        return false;
      }
      auto done = static_cast<std::size_t>(written);
      // Skips the pieces that went out whole. With sizes 5, 3 and 4 and 6 bytes written, the first
      // is dropped, done becomes 1, and the second has 2 bytes left.
      while (count > 0 && done >= next->iov_len) {
        done -= next->iov_len;
        ++next;
        --count;
      }
      if (count > 0) {
        next->iov_base = static_cast<char*>(next->iov_base) + done;
        next->iov_len -= done;
      }
    }
  }
  return true;
}

std::string readWholeFile(const std::string& fileName, FileKind kind, std::size_t maxBytes) {
  // A pipe for a tool is waited for; a FIFO where a stored file should be is not.
  const int fd =
      ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | (kind == FileKind::Regular ? O_NONBLOCK : 0));
  if (fd < 0) {
    throw VarnelError(fileName, "cannot open: " + errnoText(errno));
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};

  if (kind == FileKind::Regular) {
    struct stat info {};
    // Asks the open descriptor, not the name, so the answer is about the very file that is read.
    if (::fstat(fd, &info) != 0) {
      throw VarnelError(fileName, "cannot open: " + errnoText(errno));
    }
    if (!S_ISREG(info.st_mode)) {
      throw VarnelError(fileName, "cannot open: not a regular file");
    }
    if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
      throw FileTooLarge(fileName, "larger than " + std::to_string(maxBytes) + " bytes");
    }
  }

  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      throw VarnelError(fileName, "cannot read: " + errnoText(errno));
    }
    if (got == 0) {
      return bytes;
    }
    // It may grow while it is read, and a pipe tells no size.
    if (static_cast<std::size_t>(got) > maxBytes - bytes.size()) {
      throw FileTooLarge(fileName, "larger than " + std::to_string(maxBytes) + " bytes");
    }
    // bytes never outgrows maxBytes, so the subtraction above can't wrap. With a limit of 100000,
    // a first block of 65536 leaves room for 34464.
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

bool appendToFile(const std::string& fileName,
                  std::initializer_list<std::string_view> pieces) noexcept {
  const int fd = ::open(fileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    return false;
  }
  const bool written = writeAll(fd, pieces);
  // Closed in a step of its own, so that a failed write doesn't skip it.
  const bool closed = ::close(fd) == 0;
  return written && closed;
}

}  // namespace varnel
