#pragma once

#include <string>

namespace varnel {

// The full path of the running program file, as the operating system reports it.
std::string programFilePath();

// Where the program keeps its files: beside the program when the user may write there,
// otherwise in the user's XDG folders.
struct ProgramLocations {
  std::string settingsFile;      // absolute path of the INI file
  std::string workingDirectory;  // current directory: state files and log
};

ProgramLocations chooseProgramLocations(const std::string& programFilePath);

}  // namespace varnel
