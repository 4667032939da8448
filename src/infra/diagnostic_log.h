// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace varnel {

// Only this level is used by the program; nothing changes it.
extern std::int32_t LogLevel;
// Relative: it lies in the current directory, which start-up makes the program's own.
extern const std::string LogFileName;
// Created by the log module's start-up and destroyed by its shutdown.
extern std::mutex* LogLock;

void logModuleStartUp();
void logModuleShutDown();

// Appends the message and CR LF to the log. Never throws, never reports: a line that
// can't be written is lost.
void WriteLog(std::int32_t level, std::string_view message) noexcept;

}  // namespace varnel
