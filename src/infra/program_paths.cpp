#include "infra/program_paths.h"

#include <filesystem>
#include <system_error>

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

}  // namespace

ProgramLocations chooseProgramLocations(const std::string& programFilePath) {
  const fs::path program = pathFromUtf8(programFilePath);
  const fs::path programDirectory = program.parent_path();
  const std::string settingsFile = settingsFileNameFor(programFilePath);
  if (canCreateFilesIn(utf8FromPath(programDirectory))) {
    return {settingsFile, utf8FromPath(programDirectory)};
  }
  // A program installed where the user can't write (/usr/bin) keeps its files in the
  // user's folders, the settings file still named after the program file.
  const fs::path configFolder = createdFolder(pathFromUtf8(userConfigDirectory()) / kFolderName);
  const fs::path stateFolder = createdFolder(pathFromUtf8(userStateDirectory()) / kFolderName);
  return {utf8FromPath(configFolder / pathFromUtf8(settingsFile).filename()),
          utf8FromPath(stateFolder)};
}

}  // namespace varnel
