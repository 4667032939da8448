// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace varnel {

// The address of the release page: built in, replaced once at start-up by the
// environment variable VARNEL_RELEASE_URL when that is set.
const std::string& ReleaseTableURL();

// Reads VARNEL_RELEASE_URL; the program calls it once, before anything downloads.
void initReleaseTableURL();

}  // namespace varnel
