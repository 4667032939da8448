// SPDX-License-Identifier: GPL-3.0-or-later
#include "infra/diagnostic_log.h"

#include <memory>
#include <system_error>

#include "infra/file_io.h"

namespace varnel {

std::int32_t LogLevel = 3;
const std::string LogFileName = "log.log";
std::mutex* LogLock = nullptr;

namespace {

std::unique_ptr<std::mutex> ownedLogLock;

constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

void logModuleStartUp() {
  if (!ownedLogLock) {
    ownedLogLock = std::make_unique<std::mutex>();
  }
  LogLock = ownedLogLock.get();
}

void logModuleShutDown() {
  LogLock = nullptr;
  ownedLogLock.reset();
}

void WriteLog(std::int32_t level, std::string_view message) noexcept {
  if (LogLevel == 0) {
    return;
  }
  if (level == 2 && LogLevel == 1) {
    return;
  }

  std::unique_lock<std::mutex> guard;
  if (LogLock != nullptr) {
    try {
      guard = std::unique_lock<std::mutex>(*LogLock);
    } catch (const std::system_error&) {
      return;  // the line is lost, as with any other failure
    }
  }

  appendToFile(LogFileName, {message, kLineEnd});  // a line that can't be written is lost
}

}  // namespace varnel
