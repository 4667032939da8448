// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <functional>

namespace varnel::test {

// The bound of a wait for a condition: far beyond what any needs on a loaded machine under a
// sanitizer, since a wait that works ends the moment its condition holds.
inline constexpr int kWaitBoundMs = 60'000;

// Runs the event loop until `done` holds; false if it did not within the bound.
inline bool processEventsUntil(const std::function<bool()>& done, int timeoutMs = kWaitBoundMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

}  // namespace varnel::test
