// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace varnel {

inline constexpr std::string_view kAutostartEntryName = "VRN";

// The entry that starts the program with the desktop session, named "VRN": written with
// the program's full path and its icon's theme name when enabled, removed when not (a
// missing entry is no error).
// Throws VarnelError when it can't be written or removed.
// On Windows the entry is the REG_SZ value "VRN" of the current user's Run key, which is
// opened and never created: without the key, disabling does nothing and enabling throws.
void updateAutostartEntry(bool enabled, const std::string& programFilePath);

}  // namespace varnel
