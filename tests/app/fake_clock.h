// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QPointer>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/form_timer.h"

namespace varnel::test {

// A clock that stands still until the test moves it. Its timers fire, in the order they fall
// due, while advance() moves the time past them, with the posted events handled after each
// as the event loop would.
class FakeClock {
 public:
  FormTimerMaker maker() {
    return [this](QObject* parent) {
      auto* timer = new Timer(*this, parent);
      timers_.emplace_back(timer);
      return timer;
    };
  }

  std::int64_t now() const { return now_; }

  void advance(std::int64_t milliseconds) {
    const std::int64_t until = now_ + milliseconds;
    while (Timer* next = nextDue(until)) {
      now_ = next->due_;
      // A repeating timer counts its next interval from this one's end.
      next->due_ += std::max(next->interval_, 1);
      emit next->timeout();
      QCoreApplication::sendPostedEvents();
    }
    now_ = until;
  }

 private:
  class Timer final : public FormTimer {
   public:
    Timer(FakeClock& clock, QObject* parent) : FormTimer(parent), clock_(clock) {}
    int interval() const override { return interval_; }
    void setInterval(int milliseconds) override {
      interval_ = milliseconds;
      if (active_) start();
    }
    bool isActive() const override { return active_; }
    void start() override {
      active_ = true;
      due_ = clock_.now_ + interval_;
    }
    void stop() override { active_ = false; }

    FakeClock& clock_;
    int interval_ = 0;
    bool active_ = false;
    std::int64_t due_ = 0;
  };

  Timer* nextDue(std::int64_t until) {
    Timer* next = nullptr;
    for (const QPointer<Timer>& timer : timers_) {
      if (timer && timer->active_ && timer->due_ <= until && (!next || timer->due_ < next->due_)) {
        next = timer;
      }
    }
    return next;
  }

  std::int64_t now_ = 0;
  std::vector<QPointer<Timer>> timers_;
};

}  // namespace varnel::test
