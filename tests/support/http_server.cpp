// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <utility>

namespace varnel::test {

namespace {
// Runs an HTTP server inside the test process and answers GETs through replaceable handlers. The
// constructor installs a default answer, binds, starts the listening thread and returns once the
// server runs. A request goes through dispatch, which counts it, picks the handler for its path or
// else the default, and calls it. One mutex guards the handlers, the counts and the stop flag,
// since tests use them while the server's threads work.
constexpr const char* kHost = "127.0.0.1";
}

TestHttpServer::TestHttpServer() {
  // Set before the server listens, so dispatch finds a default handler from the first request on.
  setResponse(200, "");
  // Short server-side waits, so that stopping never sits out an idle keep-alive connection.
  server_.set_keep_alive_timeout(1);
  server_.set_read_timeout(2, 0);
  server_.set_write_timeout(2, 0);
  server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
    dispatch(request, response);
  });
  port_ = server_.bind_to_any_port(kHost);
  if (port_ <= 0) {
    throw std::runtime_error("test HTTP server: cannot bind to 127.0.0.1");
  }
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // stop() is a no-op before the accept loop runs, so wait for it; the socket already
  // listens, so clients may connect meanwhile.
  while (!server_.is_running()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The order matters: a handler still held in waitForStop keeps its worker busy, and listening ends
// only after the workers do. Without the flag and the wake-up first, the join would sit out the
// whole stall.
TestHttpServer::~TestHttpServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stopCv_.notify_all();
  server_.stop();
  thread_.join();
}

void TestHttpServer::setResponse(int status, std::string body, httplib::Headers headers,
                                 std::string contentType) {
  setHandler(
      [status, body = std::move(body), headers = std::move(headers),
       contentType = std::move(contentType)](const httplib::Request&, httplib::Response& response) {
        response.status = status;
        for (const auto& [name, value] : headers) {
          response.set_header(name, value);
        }
        response.set_content(body, contentType);
      });
}

void TestHttpServer::setHandler(Handler handler) {
  std::lock_guard lock(mutex_);
  defaultHandler_ = std::move(handler);
}

void TestHttpServer::setHandler(const std::string& path, Handler handler) {
  std::lock_guard lock(mutex_);
  pathHandlers_[path] = std::move(handler);
}

void TestHttpServer::setStalledResponse(std::string firstPart, std::string rest, bool chunked,
                                        std::chrono::milliseconds stall) {
  setHandler([this, firstPart = std::move(firstPart), rest = std::move(rest), chunked, stall](
                 const httplib::Request&, httplib::Response& response) {
    response.status = 200;
    const std::size_t total = firstPart.size() + rest.size();
    // httplib asks for the body after the handler has returned, so the provider keeps its own
    // copies of both parts.
    auto provide = [this, firstPart, rest, total, stall](std::size_t offset,
                                                         httplib::DataSink& sink) {
      // The offset counts the body bytes sent so far and so tells which step is due. With parts of
      // 3 and 5 bytes, offset 0 sends the first 3, offset 3 stalls and then sends the other 5, and
      // offset 8 ends the body. An empty first part goes straight to the stall.
      if (offset == 0 && !firstPart.empty()) {
        return sink.write(firstPart.data(), firstPart.size());
      }
      if (offset < total) {
        // A stop while stalled drops the connection instead of finishing the body.
        if (waitForStop(stall)) {
          return false;
        }
        return sink.write(rest.data(), rest.size());
      }
      sink.done();
      return true;
    };
    if (chunked) {
      response.set_chunked_content_provider("text/html", provide);
    } else {
      response.set_content_provider(
          total, "text/html", [provide](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            return provide(offset, sink);
          });
    }
  });
}

std::string TestHttpServer::url(const std::string& path) const {
  return "http://" + std::string(kHost) + ":" + std::to_string(port_) + path;
}

std::size_t TestHttpServer::requestCount() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::size_t TestHttpServer::requestCount(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = requestsByPath_.find(path);
  return it == requestsByPath_.end() ? 0 : it->second;
}

bool TestHttpServer::waitForStop(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // Gives the flag's value either way: true at once when stopping has already begun, false when
  // the time runs out.
  return stopCv_.wait_for(lock, timeout, [this] { return stopping_; });
}

void TestHttpServer::dispatch(const httplib::Request& request, httplib::Response& response) {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    ++requests_;
    ++requestsByPath_[request.path];
    auto it = pathHandlers_.find(request.path);
    // Copies the handler, so a setHandler call during the request can replace the stored one
    // without destroying the one that runs.
    handler = it != pathHandlers_.end() ? it->second : defaultHandler_;
  }
  // Called unlocked: a handler may block (a stalled body) or ask for the counts.
  handler(request, response);
}

std::string closedPortUrl(const std::string& path) {
  // Takes a free port from the system and gives it back at once: nothing listens there.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) {
    throw std::runtime_error("closedPortUrl: socket() failed");
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // Port 0 lets the system choose. getsockname then writes the chosen port into address in network
  // byte order, hence the ntohs below.
  address.sin_port = 0;
  ::inet_pton(AF_INET, kHost, &address.sin_addr);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    throw std::runtime_error("closedPortUrl: bind() failed");
  }
  ::close(fd);
  return "http://" + std::string(kHost) + ":" + std::to_string(ntohs(address.sin_port)) + path;
}

}  // namespace varnel::test
