#include "infra/program_paths.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "infra/settings.h"
#include "infra/varnel_error.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>
#endif

namespace varnel {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFolderName = "varnel";

// Paths travel as UTF-8 text; on Windows std::filesystem would read a narrow string in the
// ANSI code page instead, so the conversion is spelled out.
fs::path pathOf(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}
std::string textOf(const fs::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

#ifndef _WIN32
std::string homeDirectory() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') {
    return home;
  }
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return entry->pw_dir;
  }
  throw VarnelError("home folder", "neither HOME nor the password database names one");
}

// The XDG rules: a variable that is unset, empty or relative is ignored.
std::string xdgDirectory(const char* variable, const char* fallbackUnderHome) {
  const char* value = std::getenv(variable);
  if (value != nullptr && value[0] == '/') {
    return value;
  }
  return textOf(pathOf(homeDirectory()) / fallbackUnderHome);
}

// access(W_OK) says yes to root on a read-only mount, so only a real file tells the truth.
// An unnamed one (O_TMPFILE) leaves the folder as it was, its modification time included, so
// that a start which finds the program already running changes nothing there; file systems
// without unnamed files get a named probe, created and removed at once.
bool canCreateFilesIn(const fs::path& directory) {
#ifdef O_TMPFILE
  const int unnamed = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (unnamed >= 0) {
    ::close(unnamed);
    return true;
  }
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    return false;
  }
#endif
  const std::string probe =
      (directory / (".varnel-probe-" + std::to_string(static_cast<long>(getpid())))).string();
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    return false;
  }
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}
#else
bool canCreateFilesIn(const fs::path& directory) {
  const fs::path probe = directory / (".varnel-probe-" + std::to_string(GetCurrentProcessId()));
  HANDLE handle = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return false;
  }
  CloseHandle(handle);
  return true;
}
#endif

fs::path createdFolder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    throw VarnelError(textOf(folder), ec.message());
  }
  return folder;
}

}  // namespace

std::string programFilePath() {
#ifdef _WIN32
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) {
      throw VarnelError("program file", "GetModuleFileName failed");
    }
    if (length < buffer.size()) {
      buffer.resize(length);
      return textOf(fs::path(buffer));
    }
    buffer.resize(buffer.size() * 2);
  }
#else
  std::error_code ec;
  const fs::path path = fs::read_symlink("/proc/self/exe", ec);
  if (ec) {
    throw VarnelError("/proc/self/exe", ec.message());
  }
  return textOf(path);
#endif
}

#ifndef _WIN32
std::string userConfigDirectory() { return xdgDirectory("XDG_CONFIG_HOME", ".config"); }
std::string userStateDirectory() { return xdgDirectory("XDG_STATE_HOME", ".local/state"); }
#else
std::string userConfigDirectory() {
  const wchar_t* appData = _wgetenv(L"APPDATA");
  if (appData == nullptr) {
    throw VarnelError("APPDATA", "not set");
  }
  return textOf(fs::path(appData));
}
std::string userStateDirectory() {
  const wchar_t* localAppData = _wgetenv(L"LOCALAPPDATA");
  return localAppData != nullptr ? textOf(fs::path(localAppData)) : userConfigDirectory();
}
#endif

ProgramLocations chooseProgramLocations(const std::string& programFilePath) {
  const fs::path program = pathOf(programFilePath);
  const fs::path programDirectory = program.parent_path();
  const std::string settingsFile = settingsFileNameFor(programFilePath);
  if (canCreateFilesIn(programDirectory)) {
    return {settingsFile, textOf(programDirectory)};
  }
  // A program installed where the user can't write (/usr/bin) keeps its files in the
  // user's folders, the settings file still named after the program file.
  const fs::path configFolder = createdFolder(pathOf(userConfigDirectory()) / kFolderName);
  const fs::path stateFolder = createdFolder(pathOf(userStateDirectory()) / kFolderName);
  return {textOf(configFolder / pathOf(settingsFile).filename()), textOf(stateFolder)};
}

}  // namespace varnel
