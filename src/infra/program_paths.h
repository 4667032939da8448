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

// Whether the user may create files in the folder, found out by trying, so that it holds
// for root on a read-only mount and for access rights that the attributes don't show.
bool canCreateFilesIn(const std::string& directory);

// $XDG_CONFIG_HOME and $XDG_STATE_HOME, or their defaults under the home folder when they
// are unset or not absolute; on Windows %APPDATA% and %LOCALAPPDATA%.
std::string userConfigDirectory();
std::string userStateDirectory();

}  // namespace varnel
