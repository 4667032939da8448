// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/helper_reader.h"

#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <utility>

#include "infra/varnel_error.h"

namespace varnel {

// Fetches the page while events keep flowing: read() passes this object to fetchPage() as its
// waiter, waitReadable() runs a local loop until data, the timeout or a cancel, and cancel()
// reaches that loop through loop_.
HelperReader::HelperReader(FetchRequest request) : request_(std::move(request)) {}

std::unique_ptr<ReleasePage> HelperReader::read() {
  if (cancelled_) throw Cancelled();
  return fetchPage(request_, *this);
}

void HelperReader::cancel() {
  cancelled_ = true;
  if (loop_ != nullptr) loop_->quit();
}

PipeWaiter::Wake HelperReader::waitReadable(int fd, std::chrono::milliseconds timeout) {
  if (cancelled_) return Wake::Cancelled;
  QEventLoop loop;
  // Left without either signal: the application is quitting under this loop.
  Wake wake = Wake::Cancelled;
  QSocketNotifier notifier(fd, QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, &loop, [&] {
    wake = Wake::Readable;
    loop.quit();
  });
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
    wake = Wake::TimedOut;
    loop.quit();
  });
  timer.start(timeout);
  // An event handled in this loop may start another wait, so the outer loop is remembered and put
  // back.
  QEventLoop* const outer = std::exchange(loop_, &loop);
  loop.exec();
  loop_ = outer;
  // A cancel wins even when data arrived first.
  return cancelled_ ? Wake::Cancelled : wake;
}

}  // namespace varnel
