// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace varnel {

// The temporary files of writeFileAtomically are named ".<target>.tmp-<pid>-<random>-<n>",
// so that a later start can tell which process left one behind.
std::string temporaryFilePrefix(std::string_view targetName);

// A fresh name, UTF-8, for a temporary file of the target in the target's own folder (so that
// putting it in place stays on one file system): a new random part and counter at every call.
std::string temporaryFileCandidate(const std::string& fileName);

// The process id in a temporary name of ours for that target, or 0 when it is none.
unsigned long temporaryFileOwner(std::string_view name, std::string_view targetName);

// Per system: this process's id, and whether a process of that id runs now.
unsigned long currentProcessId();
bool processRuns(unsigned long pid);

}  // namespace varnel
