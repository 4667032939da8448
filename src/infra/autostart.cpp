#include "infra/autostart.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "infra/atomic_file.h"
#include "infra/program_paths.h"
#include "infra/varnel_error.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace varnel {
namespace {

constexpr const char* kEntryName = "VRN";

#ifdef _WIN32
constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::string windowsError(LSTATUS status) { return "error " + std::to_string(status); }
#else
namespace fs = std::filesystem;

// One argument of an Exec line: inside double quotes the characters " ` $ \ take a
// backslash, and a literal % is written %%.
std::string quotedExecArgument(std::string_view path) {
  std::string quoted = "\"";
  for (const char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') {
      quoted += '\\';
    } else if (c == '%') {
      quoted += '%';
    }
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

// Exec is also a string value of the key file, whose own escapes come on top: every
// backslash doubles once more, and control characters get their escape sequences.
std::string escapedStringValue(std::string_view value) {
  std::string escaped;
  for (const char c : value) {
    switch (c) {
      case '\\':
        escaped += "\\\\";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\t':
        escaped += "\\t";
        break;
      case '\r':
        escaped += "\\r";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

fs::path entryFile() {
  return fs::path(userConfigDirectory()) / "autostart" / (std::string(kEntryName) + ".desktop");
}
#endif

}  // namespace

#ifdef _WIN32
void updateAutostartEntry(bool enabled, const std::string& programFilePath) {
  HKEY key = nullptr;
  // The Run key is opened, never created: without it there is no autostart to manage.
  const LSTATUS opened = RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &key);
  if (opened != ERROR_SUCCESS) {
    throw VarnelError("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                      windowsError(opened));
  }
  LSTATUS status = ERROR_SUCCESS;
  if (enabled) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, programFilePath.c_str(), -1, nullptr, 0);
    std::wstring path(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, programFilePath.c_str(), -1, path.data(), length);
    status = RegSetValueExW(key, L"VRN", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                            static_cast<DWORD>(path.size() * sizeof(wchar_t)));
  } else {
    status = RegDeleteValueW(key, L"VRN");
    if (status == ERROR_FILE_NOT_FOUND) {
      status = ERROR_SUCCESS;
    }
  }
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) {
    throw VarnelError(std::string("autostart value ") + kEntryName, windowsError(status));
  }
}
#else
namespace {

std::string desktopEntryFor(const std::string& programFilePath) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Варнел\n"
         "Exec=" +
         escapedStringValue(quotedExecArgument(programFilePath)) +
         "\n"
         "Terminal=false\n";
}

}  // namespace

void updateAutostartEntry(bool enabled, const std::string& programFilePath) {
  const fs::path file = entryFile();
  std::error_code ec;
  if (!enabled) {
    // remove() reports a missing file as false, not as an error.
    fs::remove(file, ec);
    if (ec) {
      throw VarnelError(file.string(), ec.message());
    }
    return;
  }
  fs::create_directories(file.parent_path(), ec);
  if (ec) {
    throw VarnelError(file.parent_path().string(), ec.message());
  }
  writeFileAtomically(file.string(), desktopEntryFor(programFilePath));
}
#endif

}  // namespace varnel
