// SPDX-License-Identifier: GPL-3.0-or-later
#include <windows.h>

#include "infra/autostart.h"
#include "infra/file_io_windows.h"
#include "infra/varnel_error.h"

namespace varnel {
namespace {

constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kRunKeyName =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

}  // namespace

void updateAutostartEntry(bool enabled, const std::string& programFilePath) {
  HKEY key = nullptr;
  // The Run key is opened, never created: without it there is nothing to register in, and
  // nothing to remove.
  const LSTATUS opened = RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &key);
  if (opened == ERROR_FILE_NOT_FOUND && !enabled) {
    return;
  }
  // A missing key while enabling ends up here too, so it is reported instead of passing silently.
  if (opened != ERROR_SUCCESS) {
    throw VarnelError(kRunKeyName, "cannot open: " + windowsErrorText(static_cast<DWORD>(opened)));
  }
  const std::wstring valueName = wideFromUtf8(kAutostartEntryName);
  LSTATUS status = ERROR_SUCCESS;
  try {
    if (enabled) {
      // REG_SZ data carries its terminating zero.
      const std::wstring path = wideFromUtf8(programFilePath);
      // The size is in bytes and counts the terminator: a path of 10 UTF-16 units gives (10 + 1) *
      // 2 = 22.
      status = RegSetValueExW(key, valueName.c_str(), 0, REG_SZ,
                              reinterpret_cast<const BYTE*>(path.c_str()),
                              static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
    } else {
      status = RegDeleteValueW(key, valueName.c_str());
      if (status == ERROR_FILE_NOT_FOUND) {
        status = ERROR_SUCCESS;  // nothing registered: nothing to remove
      }
    }
  } catch (...) {
    RegCloseKey(key);
    throw;
  }
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) {
    throw VarnelError(std::string(kRunKeyName) + "\\" + std::string(kAutostartEntryName),
                      (enabled ? "cannot write: " : "cannot remove: ") +
                          windowsErrorText(static_cast<DWORD>(status)));
  }
}

void healAutostartEntry(std::optional<bool>, const std::string&) {}

}  // namespace varnel
