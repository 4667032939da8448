// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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

}  // namespace varnel::test
