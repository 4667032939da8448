// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <initializer_list>
#include <string_view>

namespace varnel {

// Writes every byte of the pieces to the descriptor, in one system call in the usual case,
// going on after short writes and interrupted calls. False on an error (errno tells it).
bool writeAll(int fd, std::initializer_list<std::string_view> pieces) noexcept;

}  // namespace varnel
