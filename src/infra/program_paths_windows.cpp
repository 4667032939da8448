// SPDX-License-Identifier: GPL-3.0-or-later
#include <windows.h>

#include <cstdlib>

#include "infra/file_io.h"
#include "infra/file_io_windows.h"
#include "infra/program_paths.h"
#include "infra/varnel_error.h"

namespace varnel {
namespace {

std::string environmentFolder(const wchar_t* variable) {
  const wchar_t* value = _wgetenv(variable);
  return value != nullptr && value[0] != L'\0' ? utf8FromWide(value) : std::string();
}

}  // namespace

std::string programFilePath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) {
      throw VarnelError("program file", "GetModuleFileNameW: " + windowsErrorText(GetLastError()));
    }
    // A full buffer means the name was cut short.
    if (length < buffer.size()) {
      buffer.resize(length);
      return utf8FromWide(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::string userConfigDirectory() {
  std::string folder = environmentFolder(L"APPDATA");
  if (folder.empty()) {
    throw VarnelError("APPDATA", "not set");
  }
  return folder;
}

std::string userStateDirectory() {
  std::string folder = environmentFolder(L"LOCALAPPDATA");
  return folder.empty() ? userConfigDirectory() : folder;
}

// A real file tells the truth about access rights, which the attributes don't show. It is
// removed again when its handle closes.
bool canCreateFilesIn(const std::string& directory) {
  const std::filesystem::path probe =
      pathFromUtf8(directory) / (L".varnel-probe-" + std::to_wstring(GetCurrentProcessId()));
  const HANDLE handle = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return false;
  }
  CloseHandle(handle);
  return true;
}

}  // namespace varnel
