// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "infra/file_io.h"
#include "infra/program_paths.h"
#include "infra/varnel_error.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;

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
  return utf8FromPath(pathFromUtf8(homeDirectory()) / fallbackUnderHome);
}

}  // namespace

std::string programFilePath() {
  std::error_code ec;
  const fs::path path = fs::read_symlink("/proc/self/exe", ec);
  if (ec) {
    throw VarnelError("/proc/self/exe", ec.message());
  }
  return utf8FromPath(path);
}

std::string userConfigDirectory() { return xdgDirectory("XDG_CONFIG_HOME", ".config"); }
std::string userStateDirectory() { return xdgDirectory("XDG_STATE_HOME", ".local/state"); }

// access(W_OK) says yes to root on a read-only mount, so only a real file tells the truth.
// An unnamed one (O_TMPFILE) leaves the folder as it was, its modification time included, so
// that a start which finds the program already running changes nothing there; file systems
// without unnamed files get a named probe, created and removed at once.
bool canCreateFilesIn(const std::string& directory) {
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
  const std::string probe = utf8FromPath(
      pathFromUtf8(directory) / (".varnel-probe-" + std::to_string(static_cast<long>(getpid()))));
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    return false;
  }
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

}  // namespace varnel
