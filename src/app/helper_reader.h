// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <memory>

#include "parser/page_fetch.h"
#include "parser/release_page.h"

class QEventLoop;

namespace varnel {

// Reads the release page through the helper process while the program stays usable: the
// wait for the helper's pipe is a local event loop that lets everything through, user input
// included, so the window paints and takes ticks, edits, menus and commands meanwhile.
class HelperReader : public PipeWaiter {
 public:
  explicit HelperReader(FetchRequest request);

  // One read, one helper. Throws Cancelled once cancel() was called.
  std::unique_ptr<ReleasePage> read();
  // The program is quitting: a running read ends at once (its helper is killed), and so does
  // every later one.
  void cancel();

  Wake waitReadable(int fd, std::chrono::milliseconds timeout) override;

 private:
  FetchRequest request_;
  bool cancelled_ = false;
  QEventLoop* loop_ = nullptr;
};

}  // namespace varnel
