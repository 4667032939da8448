#include <filesystem>
#include <string_view>
#include <system_error>

#include "infra/atomic_file.h"
#include "infra/autostart.h"
#include "infra/program_paths.h"
#include "infra/varnel_error.h"

namespace varnel {
namespace {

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
  return fs::path(userConfigDirectory()) / "autostart" /
         (std::string(kAutostartEntryName) + ".desktop");
}

}  // namespace

namespace {

std::string desktopEntryFor(const std::string& programFilePath) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Варнел\n"
         "Icon=" VARNEL_APP_ID
         "\n"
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

}  // namespace varnel
