// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ostream>
#include <string>

namespace varnel::test {

// One announced change, as a notifier was asked to show it.
struct PopUp {
  std::string product, date, release, link;
  bool operator==(const PopUp&) const = default;
};

inline void PrintTo(const PopUp& p, std::ostream* os) {
  *os << "{" << p.product << " | " << p.date << " | " << p.release << " | " << p.link << "}";
}

}  // namespace varnel::test
