// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace varnel {

// Replaces the file's whole content with the bytes: writes a temporary file beside it,
// flushes and fsyncs it, and renames it over the target. A symbolic link (POSIX) is followed to
// the file it names, which is replaced in its own folder, so the link stays a link. On any
// failure the target stays byte for byte as it was, the temporary file is removed, and
// VarnelError names the file and the reason.
void writeFileAtomically(const std::string& fileName, std::string_view bytes);

// Removes the temporary files that writeFileAtomically left in the folder for one of the
// named files when the process that made them is no longer running (it ended during a
// write). Files of a running process, this one included, and every other file stay.
// Failures are ignored: a leftover is only clutter.
void removeStaleTemporaryFiles(const std::string& directory,
                               const std::vector<std::string>& targetNames);

}  // namespace varnel
