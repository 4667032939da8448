// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>

#include "support/http_server.h"

namespace varnel::test {

// The built helper varnel-fetch, which lands beside the test executables.
inline std::string builtFetchHelper() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "varnel-fetch").string();
}

// Answers 200 with a body that never ends: one byte every 0.9 s, fast enough for any
// low-speed limit, until the server stops.
inline void serveTrickle(TestHttpServer& server) {
  server.setHandler([&server](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider(
        "text/html", [&server](std::size_t, httplib::DataSink& sink) {
          if (server.waitForStop(std::chrono::milliseconds(900))) {
            return false;
          }
          return sink.write("<", 1);
        });
  });
}

// Waits, at most `bound`, for a process (a child or not) to end; true once it has, whether or
// not it has been reaped yet.
inline bool processEnds(pid_t pid, std::chrono::milliseconds bound = std::chrono::seconds(30)) {
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) return errno == ESRCH;
  pollfd entry{fd, POLLIN, 0};
  const bool ended = ::poll(&entry, 1, static_cast<int>(bound.count())) == 1;
  ::close(fd);
  return ended;
}

}  // namespace varnel::test
