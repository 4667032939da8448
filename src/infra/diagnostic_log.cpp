#include "infra/diagnostic_log.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <system_error>

namespace varnel {

std::int32_t LogLevel = 3;
const std::string LogFileName = "log.log";
std::mutex* LogLock = nullptr;

namespace {

std::unique_ptr<std::mutex> ownedLogLock;

constexpr char kLineEnd[] = "\r\n";

// Writes both pieces, one system call in the usual case, going on after short writes.
bool writeLine(int fd, std::string_view message) {
  iovec pieces[2] = {
      {const_cast<char*>(message.data()), message.size()},
      {const_cast<char*>(kLineEnd), sizeof kLineEnd - 1},
  };
  iovec* next = pieces;
  int left = 2;
  while (left > 0) {
    const ssize_t written = ::writev(fd, next, left);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    if (written == 0) {
      return false;
    }
    auto done = static_cast<std::size_t>(written);
    while (left > 0 && done >= next->iov_len) {
      done -= next->iov_len;
      ++next;
      --left;
    }
    if (left > 0) {
      next->iov_base = static_cast<char*>(next->iov_base) + done;
      next->iov_len -= done;
    }
  }
  return true;
}

}  // namespace

void logModuleStartUp() {
  if (!ownedLogLock) {
    ownedLogLock = std::make_unique<std::mutex>();
  }
  LogLock = ownedLogLock.get();
}

void logModuleShutDown() {
  LogLock = nullptr;
  ownedLogLock.reset();
}

void WriteLog(std::int32_t level, std::string_view message) noexcept {
  if (LogLevel == 0) {
    return;
  }
  if (level == 2 && LogLevel == 1) {
    return;
  }

  std::unique_lock<std::mutex> guard;
  if (LogLock != nullptr) {
    try {
      guard = std::unique_lock<std::mutex>(*LogLock);
    } catch (const std::system_error&) {
      return;  // the line is lost, as with any other failure
    }
  }

  const int fd = ::open(LogFileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    return;
  }
  writeLine(fd, message);  // a failed write loses the line; the file is closed either way
  ::close(fd);
}

}  // namespace varnel
