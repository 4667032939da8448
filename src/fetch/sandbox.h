// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/resource.h>

#include <cstddef>
#include <string>

namespace varnel {

// The bounds of the helper process itself (the program adds a deadline and an answer cap).
inline constexpr long kHelperCpuSeconds = 60;
inline constexpr rlim_t kHelperAddressSpaceBytes = rlim_t{1} << 30;
inline constexpr std::size_t kHelperMaxPageBytes = 16u * 1024u * 1024u;

// The helper's first step: no new privileges, every descriptor but stdin, stdout and stderr
// closed, CPU time and address space capped (sanitizer builds: CPU time only). Empty on success,
// else what failed.
std::string enterHelperSandbox();

// Once the transfer has ended and before the page is parsed: from here on only reads and
// writes on descriptors already open (and closing them), memory without execution, waking the
// waiters of a private futex, and exit are allowed; any other system call fails with EPERM.
// Sanitizer builds allow the few more that their runtimes need. False, with the reason, when
// the filter can't be set.
bool confineToOpenDescriptors(std::string& failure);

}  // namespace varnel
