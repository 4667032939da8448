// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

namespace varnel {

// Exit statuses of a command line that ends the program at once.
constexpr int kExitAfterCommandLine = 0;  // --help, --version
constexpr int kExitBadCommandLine = 2;    // an unknown option or any argument

// Reads the command line before anything else happens: a start that only asks for help or
// the version, or that is given something it does not know, reads and writes no file.
// Returns the exit status when the program ends here, after printing what was asked (to
// stdout) or a one-line error and the usage (to stderr); nothing when it goes on.
std::optional<int> handleCommandLine(int argc, char** argv);

}  // namespace varnel
