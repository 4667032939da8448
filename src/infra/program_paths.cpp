// SPDX-License-Identifier: GPL-3.0-or-later
#include "infra/program_paths.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "infra/file_io.h"
#include "infra/settings.h"
#include "infra/varnel_error.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFolderName = "varnel";

fs::path createdFolder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    throw VarnelError(utf8FromPath(folder), ec.message());
  }
  return folder;
}

// Copies the file unless the target is there already: through a temporary file beside the
// target, so that a copy cut short is never taken for the whole file. Adds a line to `log`
// when it copied or failed.
void adoptFile(const fs::path& original, const fs::path& target, std::vector<std::string>& log) {
  std::error_code ec;
  if (!fs::is_regular_file(original, ec) || fs::exists(target, ec)) {
    return;
  }
  fs::path partial = target;
  partial += ".copying";
  fs::copy_file(original, partial, fs::copy_options::overwrite_existing, ec);
  if (!ec) {
    fs::rename(partial, target, ec);
  }
  if (ec) {
    std::error_code ignored;
    fs::remove(partial, ignored);
    log.push_back("Can't copy " + utf8FromPath(original) +
                  " from the program's folder, which can't be written, to " + utf8FromPath(target) +
                  ": " + ec.message());
    return;
  }
  log.push_back("Copied " + utf8FromPath(original) +
                " from the program's folder, which can't be written, to " + utf8FromPath(target) +
                "; the original stays as it was");
}

}  // namespace

ProgramLocations chooseProgramLocations(const std::string& programFilePath,
                                        const std::vector<std::string>& stateFileNames) {
  const fs::path program = pathFromUtf8(programFilePath);
  const fs::path programDirectory = program.parent_path();
  const std::string settingsFile = settingsFileNameFor(programFilePath);
  if (canCreateFilesIn(utf8FromPath(programDirectory))) {
    return {settingsFile, utf8FromPath(programDirectory), {}};
  }
  // A program installed where the user can't write (/usr/bin) keeps its files in the
  // user's folders, the settings file still named after the program file.
  const fs::path configFolder = createdFolder(pathFromUtf8(userConfigDirectory()) / kFolderName);
  const fs::path stateFolder = createdFolder(pathFromUtf8(userStateDirectory()) / kFolderName);
  ProgramLocations where{utf8FromPath(configFolder / pathFromUtf8(settingsFile).filename()),
                         utf8FromPath(stateFolder),
                         {}};
  adoptFile(pathFromUtf8(settingsFile), pathFromUtf8(where.settingsFile), where.logLines);
  for (const std::string& name : stateFileNames) {
    adoptFile(programDirectory / pathFromUtf8(name), stateFolder / pathFromUtf8(name),
              where.logLines);
  }
  return where;
}

}  // namespace varnel
