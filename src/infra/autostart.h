#pragma once

#include <string>

namespace varnel {

// The entry that starts the program with the desktop session, named "VRN": written with
// the program's full path when enabled, removed when not (a missing entry is no error).
// Throws VarnelError when it can't be written or removed.
void updateAutostartEntry(bool enabled, const std::string& programFilePath);

}  // namespace varnel
