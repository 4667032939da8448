// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>

namespace varnel {

// What a table reader needs of the list it fills. The release tables implement it; the
// parser layer knows nothing more about them.
class TableSink {
 public:
  virtual ~TableSink() = default;
  virtual void clearRows() = 0;
  // Appends a row with every cell absent and returns its index.
  virtual std::size_t addRow() = 0;
  virtual void setText(std::size_t row, std::size_t column, std::string text) = 0;
};

}  // namespace varnel
