// SPDX-License-Identifier: GPL-3.0-or-later
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string_view>
#include <system_error>

#include "infra/atomic_file.h"
#include "infra/autostart.h"
#include "infra/file_io.h"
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

// The program an entry starts: the first argument of its Exec line, read back through the
// key file's string escapes, the argument quoting and the %% of a literal percent sign.
// Empty when the entry has no Exec line.
std::string execProgramOf(const std::string& entry) {
  std::istringstream lines(entry);
  std::string value;
  bool found = false;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string key = line.substr(0, equals);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    if (key != "Exec") continue;
    const std::size_t start = line.find_first_not_of(' ', equals + 1);
    value = start == std::string::npos ? std::string() : line.substr(start);
    found = true;
    break;
  }
  if (!found) return {};

  std::string unescaped;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      unescaped += value[i];
      continue;
    }
    switch (value[++i]) {
      case 's':
        unescaped += ' ';
        break;
      case 'n':
        unescaped += '\n';
        break;
      case 't':
        unescaped += '\t';
        break;
      case 'r':
        unescaped += '\r';
        break;
      default:
        unescaped += value[i];
    }
  }

  std::string program;
  std::size_t i = 0;
  if (!unescaped.empty() && unescaped[0] == '"') {
    for (i = 1; i < unescaped.size() && unescaped[i] != '"'; ++i) {
      if (unescaped[i] == '\\' && i + 1 < unescaped.size()) ++i;
      program += unescaped[i];
    }
  } else {
    program = unescaped.substr(0, unescaped.find(' '));
  }
  std::string expanded;
  for (std::size_t k = 0; k < program.size(); ++k) {
    if (program[k] == '%' && k + 1 < program.size() && program[k + 1] == '%') ++k;
    expanded += program[k];
  }
  return expanded;
}

// True when the program an entry starts is the one at this path, or another name of it.
bool sameProgram(const std::string& program, const std::string& programFilePath) {
  if (program == programFilePath) return true;
  std::error_code ec;
  return fs::equivalent(program, programFilePath, ec);
}

// The entry's text; empty when there is none or it can't be read.
std::string readEntry(const fs::path& file) {
  try {
    return readWholeFile(utf8FromPath(file));
  } catch (const VarnelError&) {
    return {};
  }
}

// A program named by its full path that is no longer there to be started (the copy that
// wrote the entry was moved, upgraded to another path or removed).
bool programGone(const std::string& program) {
  return !program.empty() && program.front() == '/' && access(program.c_str(), X_OK) != 0;
}

fs::path entryFile() {
  return fs::path(userConfigDirectory()) / "autostart" /
         (std::string(kAutostartEntryName) + ".desktop");
}

std::string desktopEntryFor(const std::string& programFilePath) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Варнел\n"
         "Icon=" VARNEL_APP_ID
         "\n"
         "TryExec=" +
         escapedStringValue(programFilePath) +
         "\n"
         "Exec=" +
         escapedStringValue(quotedExecArgument(programFilePath)) +
         "\n"
         "Terminal=false\n";
}

void writeEntry(const fs::path& file, const std::string& programFilePath) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) {
    throw VarnelError(file.parent_path().string(), ec.message());
  }
  writeFileAtomically(file.string(), desktopEntryFor(programFilePath));
}

void removeEntry(const fs::path& file) {
  std::error_code ec;
  fs::remove(file, ec);
  if (ec) {
    throw VarnelError(file.string(), ec.message());
  }
}

}  // namespace

void updateAutostartEntry(bool enabled, const std::string& programFilePath) {
  const fs::path file = entryFile();
  if (enabled) {
    writeEntry(file, programFilePath);
    return;
  }
  // Another copy of the program, in another folder, may have written the entry: it stays
  // for that one, unless that copy is gone.
  const std::string program = execProgramOf(readEntry(file));
  if (program.empty() || (!sameProgram(program, programFilePath) && !programGone(program))) {
    return;
  }
  removeEntry(file);
}

void healAutostartEntry(std::optional<bool> autoRun, const std::string& programFilePath) {
  const fs::path file = entryFile();
  const std::string entry = readEntry(file);
  const std::string program = execProgramOf(entry);
  if (program.empty()) return;
  // Unknown settings: the entry itself tells that the user wants the program at login.
  const bool wanted = autoRun.value_or(true);
  if (sameProgram(program, programFilePath)) {
    // An entry of an earlier version, without TryExec, is brought up to date.
    if (wanted && entry != desktopEntryFor(programFilePath)) writeEntry(file, programFilePath);
    return;
  }
  if (!programGone(program)) return;
  if (wanted) {
    writeEntry(file, programFilePath);
  } else {
    removeEntry(file);
  }
}

}  // namespace varnel
