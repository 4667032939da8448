// SPDX-License-Identifier: GPL-3.0-or-later
#include "infra/file_io_windows.h"

#include <limits>
#include <new>

#include "infra/file_io.h"
#include "infra/varnel_error.h"

namespace varnel {
namespace {

// Closes the handle when the scope ends, whatever way it ends.
struct HandleCloser {
  HANDLE handle;
  ~HandleCloser() { CloseHandle(handle); }
};

// The conversion calls take lengths as int, so a longer text is refused before the cast could
// change its length. The subject is what the error names.
int checkedLength(std::size_t size, std::string_view subject) {
  if (size > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    throw VarnelError(std::string(subject), "text too long");
  }
  return static_cast<int>(size);
}

}  // namespace

std::wstring wideFromUtf8(std::string_view utf8) {
  // The conversion call treats a length of 0 as an error, so an empty text is answered before it.
  if (utf8.empty()) {
    return {};
  }
  const int length = checkedLength(utf8.size(), utf8);
  // A first call without an output buffer only counts. The length is given, so no terminating NUL
  // is counted: the 3 bytes of "aé" need 2 units, and the second call fills exactly those.
  const int needed =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, nullptr, 0);
  if (needed <= 0) {
    throw VarnelError(std::string(utf8), "not valid UTF-8");
  }
  std::wstring wide(static_cast<std::size_t>(needed), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, wide.data(), needed);
  return wide;
}

std::string utf8FromWide(std::wstring_view wide) {
  if (wide.empty()) {
    return {};
  }
  const int length = checkedLength(wide.size(), "UTF-16 text");
  // Counts first and fills second, like wideFromUtf8. The last two arguments have to be null for
  // CP_UTF8.
  const int needed = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), length,
                                         nullptr, 0, nullptr, nullptr);
  if (needed <= 0) {
    throw VarnelError("UTF-16 text", "not valid UTF-16");
  }
  std::string utf8(static_cast<std::size_t>(needed), '\0');
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), length, utf8.data(), needed,
                      nullptr, nullptr);
  return utf8;
}

std::string windowsErrorText(DWORD error) {
  wchar_t* buffer = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address in
  // buffer, hence the cast. Placeholders such as %1 are left alone, as no arguments are passed for
  // them.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // Copied before LocalFree releases the system's buffer. When no text was found, the length is 0
  // and buffer is still null, which LocalFree accepts.
  std::wstring text = length > 0 ? std::wstring(buffer, length) : std::wstring();
  LocalFree(buffer);
  // The system's texts end in a full stop and a line break.
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                           text.back() == L'.')) {
    text.pop_back();
  }
  if (text.empty()) {
    return "error " + std::to_string(error);
  }
  try {
    return utf8FromWide(text);
  } catch (const VarnelError&) {
    return "error " + std::to_string(error);
  }
}

bool writeAll(HANDLE file, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    // WriteFile takes a 32-bit count, so a larger text goes out in chunks of at most 1 GiB: 2.5
    // GiB needs at least three calls.
    const DWORD chunk = bytes.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) {
      return false;
    }
    // Success with no bytes could repeat for ever. The error code is set by hand because WriteFile
    // reported none.
    if (written == 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

std::string readWholeFile(const std::string& fileName, FileKind kind, std::size_t maxBytes) {
  const HANDLE file = CreateFileW(wideFromUtf8(fileName).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    throw VarnelError(fileName, "cannot open: " + windowsErrorText(GetLastError()));
  }
  // Declared after the check, so it only closes a handle that was opened, on return and on a throw
  // alike.
  const HandleCloser closer{file};
  if (kind == FileKind::Regular && GetFileType(file) != FILE_TYPE_DISK) {
    throw VarnelError(fileName, "cannot open: not a regular file");
  }
  const std::string tooLarge = "larger than " + std::to_string(maxBytes) + " bytes";
  LARGE_INTEGER size{};
  // Spares reading a file already known to be too large. Where the size can't be had, as for a
  // pipe, the check in the loop decides alone.
  if (GetFileSizeEx(file, &size) && static_cast<unsigned long long>(size.QuadPart) > maxBytes) {
    throw FileTooLarge(fileName, tooLarge);
  }

  std::string bytes;
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
      // The writing end of a pipe closing is the end of its content.
      if (GetLastError() == ERROR_BROKEN_PIPE) {
        return bytes;
      }
      throw VarnelError(fileName, "cannot read: " + windowsErrorText(GetLastError()));
    }
    if (got == 0) {
      return bytes;
    }
    if (got > maxBytes - bytes.size()) {
      throw FileTooLarge(fileName, tooLarge);
    }
    bytes.append(buffer, got);
  }
}

bool appendToFile(const std::string& fileName,
                  std::initializer_list<std::string_view> pieces) noexcept {
  std::wstring name;
  std::string joined;  // one WriteFile, so that the pieces land together
  // An exception leaving a noexcept function ends the program, so a bad name or a lack of memory
  // is turned into false here.
  try {
    name = wideFromUtf8(fileName);
    for (const std::string_view piece : pieces) {
      joined.append(piece);
    }
  } catch (const VarnelError&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  // FILE_APPEND_DATA alone puts every write at the end of the file, as O_APPEND does.
  const HANDLE file =
      CreateFileW(name.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  const bool written = writeAll(file, joined);
  // Not joined to the write with &&, so the handle is closed even after a failed write.
  const bool closed = CloseHandle(file) != 0;
  return written && closed;
}

}  // namespace varnel
