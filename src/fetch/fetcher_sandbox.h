// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace varnel {

// The sheets' fetcher keeps the network and reads what a resolver and TLS need, but starts no
// program and changes no file: opening a file for anything but reading, and the calls that
// create, remove, rename, link or re-own files, fail with EPERM, as do execve and tracing
// another process. False, with the reason, when the filter can't be set.
bool confineFetcher(std::string& failure);

}  // namespace varnel
