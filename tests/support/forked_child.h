// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A forked child of the test that reports back through a pipe: how the tests run code under a
// filter that the test's own process could never drop again.

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace varnel::test {

class ForkedChild {
 public:
  // The child's side: what the test sent it, and its report, written as it goes so that what
  // it wrote before a fault (a call its filter kills it for) still arrives.
  class Side {
   public:
    const std::string& input() const { return input_; }
    void report(std::string_view text) const;

   private:
    friend class ForkedChild;
    Side(std::string input, int fd) : input_(std::move(input)), fd_(fd) {}
    std::string input_;
    int fd_;
  };

  // Forks at once; the child runs body once the test has sent its input (finish), then exits
  // with 0. A child forked before the test starts threads (a server) can't find a lock held
  // for good by a thread that did not come along; the input tells it what it needs of them.
  explicit ForkedChild(const std::function<void(const Side&)>& body);
  // A child never finished gets an empty input and is waited for.
  ~ForkedChild();
  ForkedChild(const ForkedChild&) = delete;
  ForkedChild& operator=(const ForkedChild&) = delete;

  // Sends the input, waits for the child to end and gives its report, followed by
  // " (child ended with status N)" when it did not exit with 0; "no child" when the fork failed.
  std::string finish(std::string_view input = {});

 private:
  pid_t pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
};

// The bytes of the descriptor up to its end (or a read error).
std::string readToEnd(int fd);

}  // namespace varnel::test
