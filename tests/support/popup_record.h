// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "releases/refresh.h"

namespace varnel::test {

// One announced change, as a notifier was asked to show it.
struct PopUp {
  std::string product, date, release, link;
  bool operator==(const PopUp&) const = default;
};

inline void PrintTo(const PopUp& p, std::ostream* os) {
  *os << "{" << p.product << " | " << p.date << " | " << p.release << " | " << p.link << "}";
}

// Records what a refresh announces, in order, in place of the pop-ups.
class RecordingNotifier : public UpdateNotifier {
 public:
  void showUpdate(const std::string& product, const std::string& date, const std::string& release,
                  const std::string& link) override {
    shown.push_back({product, date, release, link});
    ++depth;
    if (duringFade) {
      duringFade();
    }
    --depth;
  }
  std::vector<PopUp> shown;
  // Above 0 while a call runs: what duringFade does happens inside a pop-up's fade.
  int depth = 0;
  // Stands for the events a fade processes.
  std::function<void()> duringFade;
};

}  // namespace varnel::test
