// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace varnel {

// The Windows API takes file names and texts as UTF-16; the program holds them as UTF-8.
// A text that is not valid UTF-8 (or UTF-16) throws VarnelError naming it: a name that
// came out changed would open another file.
std::wstring wideFromUtf8(std::string_view utf8);
std::string utf8FromWide(std::wstring_view wide);

// The system's text for a GetLastError() or registry status code.
std::string windowsErrorText(DWORD error);

// Writes every byte to the file, going on after short writes. False on an error
// (GetLastError() tells it).
bool writeAll(HANDLE file, std::string_view bytes) noexcept;

}  // namespace varnel
