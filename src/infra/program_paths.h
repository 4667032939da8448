// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace varnel {

// The full path of the running program file, as the operating system reports it.
std::string programFilePath();

// Where the program keeps its files: beside the program when the user may write there,
// otherwise in the user's XDG folders.
struct ProgramLocations {
  std::string settingsFile;      // absolute path of the INI file
  std::string workingDirectory;  // current directory: state files and log
  // Lines for the log, which can only be written once the working directory is current:
  // what was taken over from the program's folder, or could not be.
  std::vector<std::string> logLines;
};

// When the program's folder can't be written but holds the user's files (the settings
// file, or one of `stateFileNames`, left there before a change of permissions, say), each
// of them that the user folders don't have yet is copied there, so that the program goes
// on with them. The originals are never changed or removed. A file that can't be copied is
// left out with a line for the log. Throws VarnelError when a user folder can't be made.
ProgramLocations chooseProgramLocations(const std::string& programFilePath,
                                        const std::vector<std::string>& stateFileNames = {});

// Whether the user may create files in the folder, found out by trying, so that it holds
// for root on a read-only mount and for access rights that the attributes don't show.
bool canCreateFilesIn(const std::string& directory);

// $XDG_CONFIG_HOME and $XDG_STATE_HOME, or their defaults under the home folder when they
// are unset or not absolute; on Windows %APPDATA% and %LOCALAPPDATA%.
std::string userConfigDirectory();
std::string userStateDirectory();

}  // namespace varnel
