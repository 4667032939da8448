// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace varnel::test {

// A real HTTP server on 127.0.0.1, on a free port, serving from its own thread for the
// life of the object. Until told otherwise it answers every GET with 200 and an empty
// text/html body.
//
//   TestHttpServer server;
//   server.setResponse(200, fixtureBytes);
//   THTMLParser parser(server.url("/table_renew/index.php"));
//   EXPECT_EQ(server.requestCount(), 1u);
class TestHttpServer {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  TestHttpServer();
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  // The answer to every GET whose path has no handler of its own. The body is sent byte
  // for byte with a Content-Length; `headers` are added as they stand (a Location, a
  // Content-Encoding, ...).
  void setResponse(int status, std::string body, httplib::Headers headers = {},
                   std::string contentType = "text/html");
  // Takes over every GET whose path has no handler of its own.
  void setHandler(Handler handler);
  // Takes over GETs of exactly this path (no query part).
  void setHandler(const std::string& path, Handler handler);
  // Answers 200, sends `firstPart`, then nothing for `stall` (or until the server stops),
  // then `rest`: a transfer that stalls mid-body and would complete if waited for. The body
  // carries a Content-Length unless `chunked`.
  void setStalledResponse(std::string firstPart, std::string rest, bool chunked,
                          std::chrono::milliseconds stall = std::chrono::seconds(10));

  int port() const noexcept { return port_; }
  // "http://127.0.0.1:<port><path>"
  std::string url(const std::string& path = "/") const;

  // Requests received so far, in all and per path.
  std::size_t requestCount() const;
  std::size_t requestCount(const std::string& path) const;

  // For handlers that hold a response back: waits until the server is being stopped or
  // the time has passed. True when the server is stopping.
  bool waitForStop(std::chrono::milliseconds timeout) const;

 private:
  void dispatch(const httplib::Request& request, httplib::Response& response);

  httplib::Server server_;
  std::thread thread_;
  int port_ = -1;

  mutable std::mutex mutex_;
  mutable std::condition_variable stopCv_;
  bool stopping_ = false;
  Handler defaultHandler_;
  std::map<std::string, Handler> pathHandlers_;
  std::map<std::string, std::size_t> requestsByPath_;
  std::size_t requests_ = 0;
};

// An address on 127.0.0.1 where nothing listens: a connection there is refused.
std::string closedPortUrl(const std::string& path = "/");

}  // namespace varnel::test
