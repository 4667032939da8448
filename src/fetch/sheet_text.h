// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace varnel {

// A linked style sheet's bytes as UTF-8, decoded the way CSS decodes a sheet: a byte-order
// mark first, then the charset of the response's Content-Type, then an @charset rule at the
// very start, else the page's own encoding (Windows-1251). UTF-8, UTF-16, Windows-1251 and
// Windows-1252 (with ASCII and Latin-1, which the Encoding standard reads as it) are known;
// any other label counts as none. Bytes that are no character of their encoding become
// U+FFFD, so decoding cannot fail.
std::string decodeStyleSheet(std::string_view bytes, std::string_view contentType = {});

// UTF-8 bytes with each bad part as U+FFFD, as the Encoding standard decodes them.
std::string decodeUtf8(std::string_view bytes);

}  // namespace varnel
