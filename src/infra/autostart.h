// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace varnel {

inline constexpr std::string_view kAutostartEntryName = "VRN";

// The entry that starts the program with the desktop session, named "VRN": written with
// the program's full path and its icon's theme name when enabled, removed when not (a
// missing entry is no error). On Linux it is a desktop entry whose TryExec names the
// program, so that the session skips it should the program be gone; disabling leaves the
// entry of another copy of the program alone while that copy is there.
// Throws VarnelError when it can't be written or removed.
// On Windows the entry is the REG_SZ value "VRN" of the current user's Run key, which is
// opened and never created: without the key, disabling does nothing and enabling throws.
void updateAutostartEntry(bool enabled, const std::string& programFilePath);

// At start: an entry whose program is gone (moved to a new path, removed) is rewritten for
// this program when autoRun is set or unknown (the settings could not be read), and removed
// otherwise; this program's own entry in an older form is brought up to date. An entry that
// starts another copy that is there stays. Throws VarnelError like updateAutostartEntry.
// On Windows the value holds a bare path and is only written at exit: this does nothing.
void healAutostartEntry(std::optional<bool> autoRun, const std::string& programFilePath);

}  // namespace varnel
