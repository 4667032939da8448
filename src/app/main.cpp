// SPDX-License-Identifier: GPL-3.0-or-later
// The program's entry: everything is in runProgram.
#include <exception>

#include "app/error_reporter.h"
#include "app/program.h"

int main(int argc, char** argv) {
  try {
    return varnel::runProgram(argc, argv);
  } catch (const std::exception& error) {
    varnel::complain(error.what());
    return 1;
  }
}
