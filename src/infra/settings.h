// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace varnel {

// The four user settings, kept in an INI file beside the program (section "SETTINGS").
class TSettings {
 public:
  // Reads the file at once; a missing file, section or key gives the defaults, and
  // nothing is created. A file that exists but can't be read gives the defaults too and is
  // remembered in loadFailure().
  explicit TSettings(std::string fileName);
  // Saves nothing: shutdown calls Save() first, so that its error can be shown and no
  // destructor throws.
  ~TSettings() = default;

  void Load();
  // Writes nothing when the file existed but could not be read: it is the user's, and
  // defaults must not replace it. Otherwise writes "SkinName", "AutoRun", "StartMinimized",
  // "AutoMode" in this order, one key per file replacement. A refused write stops at that key (the
  // keys before it keep their new values) and throws VarnelError with the text "Unable to write to
  // <FileName>".
  void Save();

  const std::string FileName;
  bool AutoRun = true;
  bool StartMinimized = true;
  std::string SkinName;
  bool AutoMode = true;
  const std::string Section;

  // Why the file could not be read at the last Load() ("<FileName>: cannot be read: ..."),
  // or nullopt when it was read or is missing.
  const std::optional<std::string>& loadFailure() const noexcept { return loadFailure_; }

 private:
  std::optional<std::string> loadFailure_;
};

// The program file's path with its extension replaced by ".ini" (appended when it has none).
std::string settingsFileNameFor(const std::string& programFilePath);

// The single store of the process, created by start-up and destroyed by shutdown.
extern std::unique_ptr<TSettings> Settings;

}  // namespace varnel
