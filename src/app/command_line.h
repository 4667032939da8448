// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

namespace varnel {

// Exit status of a command line that ends the program at once (--help, --version).
constexpr int kExitAfterCommandLine = 0;

// What the command line says, read before anything else happens.
struct CommandLine {
  // Set when the program ends here: only help or the version was asked for.
  std::optional<int> exitStatus;
  // The values of Qt's own -platform and -display, empty when not given; the options
  // themselves stay on the command line for the application to take.
  QString platform;
  QString display;
};

// Reads the command line: a start that only asks for help or the version reads and writes
// no file and needs no display. Qt's standard options (-platform, -style, -session, ...)
// are accepted and left to the application; anything else is ignored, named in one warning
// line on stderr.
CommandLine handleCommandLine(int argc, char** argv);

}  // namespace varnel
