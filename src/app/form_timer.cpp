// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/form_timer.h"

#include <QTimer>

namespace varnel {
namespace {

// Puts the form timer interface on the system clock: calls go straight to a QTimer held as a
// member, and its timeout comes out as the base class's own signal.
class SystemTimer final : public FormTimer {
 public:
  explicit SystemTimer(QObject* parent) : FormTimer(parent), timer_(this) {
    connect(&timer_, &QTimer::timeout, this, &FormTimer::timeout);
  }
  int interval() const override { return timer_.interval(); }
  void setInterval(int milliseconds) override { timer_.setInterval(milliseconds); }
  bool isActive() const override { return timer_.isActive(); }
  void start() override { timer_.start(); }
  void stop() override { timer_.stop(); }

 private:
  QTimer timer_;
};

}  // namespace

// `parent` owns the timer; with a null parent the caller has to delete it.
FormTimer* makeSystemTimer(QObject* parent) { return new SystemTimer(parent); }

}  // namespace varnel
