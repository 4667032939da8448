#pragma once

#include <memory>
#include <string>

namespace varnel {

// The four user settings, kept in an INI file beside the program (section "SETTINGS").
class TSettings {
 public:
  // Reads the file at once; a missing file, section or key gives the defaults.
  explicit TSettings(std::string fileName);

  void Load();
  // Writes the four keys one at a time. A refused write stops at that key and throws
  // VarnelError with the text "Unable to write to <FileName>".
  void Save();

  const std::string FileName;
  bool AutoRun = true;
  bool StartMinimized = true;
  std::string SkinName;
  bool AutoMode = true;
  const std::string Section;
};

// The program file's path with its extension replaced by ".ini" (appended when it has none).
std::string settingsFileNameFor(const std::string& programFilePath);

// The single store of the process, created by start-up and destroyed by shutdown.
extern std::unique_ptr<TSettings> Settings;

}  // namespace varnel
