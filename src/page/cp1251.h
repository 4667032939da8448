// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace varnel {

// Windows-1251 bytes to UTF-8. Every byte maps to a character (0x98, which the code page
// leaves undefined, to U+0098 as browsers do), so decoding cannot fail.
std::string decodeWindows1251(std::string_view bytes);

}  // namespace varnel
