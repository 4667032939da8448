// SPDX-License-Identifier: GPL-3.0-or-later
#include <windows.h>

#include "infra/atomic_file.h"
#include "infra/atomic_file_names.h"
#include "infra/file_io.h"
#include "infra/file_io_windows.h"
#include "infra/varnel_error.h"

namespace varnel {
namespace {

constexpr int kNameAttempts = 100;

[[noreturn]] void fail(const std::string& fileName, const char* step, DWORD error) {
  throw VarnelError(fileName, std::string(step) + ": " + windowsErrorText(error));
}

// A name nobody else uses, beside the target.
HANDLE createTemporary(const std::string& fileName, std::wstring& tempName) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    tempName = wideFromUtf8(temporaryFileCandidate(fileName));
    const HANDLE file = CreateFileW(tempName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) {
      return file;
    }
  }
  SetLastError(ERROR_FILE_EXISTS);
  return INVALID_HANDLE_VALUE;
}

}  // namespace

unsigned long currentProcessId() { return GetCurrentProcessId(); }

bool processRuns(unsigned long pid) {
  const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) {
    // A process we may not look at is somebody's: it runs.
    return GetLastError() == ERROR_ACCESS_DENIED;
  }
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}

void writeFileAtomically(const std::string& fileName, std::string_view bytes) {
  const std::wstring target = wideFromUtf8(fileName);

  // ReplaceFileW refuses a file marked read-only by itself.
  const DWORD attributes = GetFileAttributesW(target.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  // A folder in the file's place is refused as Windows refuses it; wine's ReplaceFileW would
  // move the folder aside instead.
  if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    fail(fileName, "cannot replace the file", ERROR_ACCESS_DENIED);
  }

  std::wstring tempName;
  HANDLE file = createTemporary(fileName, tempName);
  if (file == INVALID_HANDLE_VALUE) {
    fail(fileName, "cannot create a temporary file", GetLastError());
  }

  // Everything below must remove the temporary file when it fails.
  auto abandon = [&](const char* step, DWORD error) {
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
    }
    DeleteFileW(tempName.c_str());
    fail(fileName, step, error);
  };

  if (!writeAll(file, bytes)) {
    abandon("cannot write", GetLastError());
  }
  // The data must be on the disk before the name points at it.
  if (!FlushFileBuffers(file)) {
    abandon("cannot flush to disk", GetLastError());
  }
  const BOOL closed = CloseHandle(file);
  file = INVALID_HANDLE_VALUE;
  if (!closed) {
    abandon("cannot close", GetLastError());
  }

  // ReplaceFileW keeps the old file's attributes and access rights, as the POSIX version
  // keeps its mode. A target that vanished meanwhile, or that ReplaceFileW removed without
  // renaming the new file, gets the new file moved into place.
  if (exists && ReplaceFileW(target.c_str(), tempName.c_str(), nullptr,
                             REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
    return;
  }
  const DWORD replaceError = exists ? GetLastError() : ERROR_FILE_NOT_FOUND;
  if (replaceError != ERROR_FILE_NOT_FOUND && replaceError != ERROR_UNABLE_TO_MOVE_REPLACEMENT) {
    abandon("cannot replace the file", replaceError);
  }
  if (!MoveFileExW(tempName.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    abandon("cannot replace the file", GetLastError());
  }
}

}  // namespace varnel
