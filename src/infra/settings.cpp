// SPDX-License-Identifier: GPL-3.0-or-later
#include "infra/settings.h"

#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "infra/atomic_file.h"
#include "infra/file_io.h"
#include "infra/ini_file.h"
#include "infra/varnel_error.h"

namespace varnel {

std::unique_ptr<TSettings> Settings;

namespace {

constexpr std::string_view kSection = "SETTINGS";
constexpr std::string_view kSkinNameKey = "SkinName";
constexpr std::string_view kAutoRunKey = "AutoRun";
constexpr std::string_view kStartMinimizedKey = "StartMinimized";
constexpr std::string_view kAutoModeKey = "AutoMode";
constexpr std::string_view kDefaultSkinName = "BlueGauze (internal)";
constexpr std::string_view kUnableToWrite = "Unable to write to %s";
constexpr std::string_view kIniExtension = ".ini";
// The profile functions hand out a text through a buffer of 2,048 characters.
constexpr std::size_t kMaxTextLength = 2047;

// The file's content; empty when it is missing. A file that exists but can't be read (no
// permission, a directory, a FIFO) throws VarnelError.
std::string readSettingsFile(const std::string& fileName) {
  try {
    return readWholeFile(fileName);
  } catch (const VarnelError& error) {
    std::error_code ignored;
    if (!std::filesystem::exists(pathFromUtf8(fileName), ignored)) {
      return {};
    }
    throw VarnelError(fileName, "cannot be read (" + error.reason() + ")");
  }
}

bool readBoolean(const std::string& content, std::string_view key, bool fallback) {
  const std::optional<std::int32_t> number =
      iniWholeNumber(iniValue(content, kSection, key).value_or(std::string()));
  return number ? *number != 0 : fallback;
}

std::string unableToWrite(const std::string& fileName) {
  const std::size_t slot = kUnableToWrite.find("%s");
  return std::string(kUnableToWrite.substr(0, slot)) + fileName +
         std::string(kUnableToWrite.substr(slot + 2));
}

}  // namespace

TSettings::TSettings(std::string fileName)
    : FileName(std::move(fileName)), SkinName(kDefaultSkinName), Section(kSection) {
  Load();
}

void TSettings::Load() {
  std::string content;
  loadFailure_.reset();
  try {
    content = readSettingsFile(FileName);
  } catch (const VarnelError& error) {
    // The defaults apply; the file is the user's and stays as it is.
    loadFailure_ = error.what();
  }
  const std::optional<std::string> skin = iniValue(content, Section, kSkinNameKey);
  SkinName = skin ? firstCharacters(*skin, kMaxTextLength) : std::string(kDefaultSkinName);
  AutoRun = readBoolean(content, kAutoRunKey, true);
  StartMinimized = readBoolean(content, kStartMinimizedKey, true);
  AutoMode = readBoolean(content, kAutoModeKey, true);
}

void TSettings::Save() {
  if (loadFailure_) {
    return;
  }
  const std::pair<std::string_view, std::string> values[] = {
      {kSkinNameKey, SkinName},
      {kAutoRunKey, AutoRun ? "1" : "0"},
      {kStartMinimizedKey, StartMinimized ? "1" : "0"},
      {kAutoModeKey, AutoMode ? "1" : "0"},
  };
  // Each key is its own complete replacement of the file, so a refused write leaves the
  // file as the previous key left it. The file is read once; each key builds on the last.
  std::string content;
  try {
    content = readSettingsFile(FileName);
  } catch (const VarnelError& error) {
    throw VarnelError(FileName, error.reason(), unableToWrite(FileName));
  }
  for (const auto& [key, value] : values) {
    content = withIniValue(content, Section, key, value);
    try {
      writeFileAtomically(FileName, content);
    } catch (const VarnelError& error) {
      throw VarnelError(FileName, error.reason(), unableToWrite(FileName));
    }
  }
}

std::string settingsFileNameFor(const std::string& programFilePath) {
  // std::filesystem takes the extension from the file name alone, so a dot in a folder
  // name is left alone, and ".varnel" counts as a name without extension.
  std::filesystem::path path = pathFromUtf8(programFilePath);
  path.replace_extension(kIniExtension);
  return utf8FromPath(path);
}

}  // namespace varnel
