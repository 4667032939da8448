// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/forked_child.h"

#include <sys/wait.h>
#include <unistd.h>

#include <utility>

#include "infra/file_io_posix.h"

namespace varnel::test {

// Runs a function in a forked child and collects its report, with one pipe for each direction. The
// child reads its input to end of file before the body starts, so the body waits until finish has
// written and closed that pipe. finish reads the whole report before it reaps the child, so a long
// report cannot leave the child blocked on a full pipe.
std::string readToEnd(int fd) {
  std::string bytes;
  char chunk[65536];
  for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;) {
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  return bytes;
}

void ForkedChild::Side::report(std::string_view text) const { (void)writeAll(fd_, {text}); }

ForkedChild::ForkedChild(const std::function<void(const Side&)>& body) {
  int toChild[2];
  int fromChild[2];
  if (::pipe(toChild) != 0) return;
  if (::pipe(fromChild) != 0) {
    ::close(toChild[0]);
    ::close(toChild[1]);
    return;
  }
  pid_ = ::fork();
  // Each side closes the ends it does not use: a write end left open here would keep readToEnd
  // from seeing end of file.
  if (pid_ == 0) {
    ::close(toChild[1]);
    ::close(fromChild[0]);
    const Side side(readToEnd(toChild[0]), fromChild[1]);
    ::close(toChild[0]);
    body(side);
    ::_exit(0);
  }
  ::close(toChild[0]);
  ::close(fromChild[1]);
  toChild_ = toChild[1];
  fromChild_ = fromChild[0];
  if (pid_ < 0) {
    ::close(toChild_);
    ::close(fromChild_);
    toChild_ = fromChild_ = -1;
  }
}

ForkedChild::~ForkedChild() {
  if (pid_ > 0) (void)finish();
}

std::string ForkedChild::finish(std::string_view input) {
  if (pid_ <= 0) return "no child";
  (void)writeAll(toChild_, {input});
  ::close(toChild_);
  std::string report = readToEnd(fromChild_);
  ::close(fromChild_);
  toChild_ = fromChild_ = -1;
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    // This is the raw wait status, not the exit code: exit code 3 shows as 768 (3 * 256).
    report += " (child ended with status " + std::to_string(status) + ")";
  }
  return report;
}

}  // namespace varnel::test
