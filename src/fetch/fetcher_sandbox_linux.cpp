// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <seccomp.h>

#include <cerrno>
#include <utility>

#include "fetch/fetcher_sandbox.h"
#include "infra/file_io.h"

namespace varnel {

// Installs a seccomp filter that allows system calls by default and refuses the chosen ones with
// EPERM. The rules are gathered in a libseccomp context and then loaded into the kernel in one
// step. The first error skips the remaining rules and the load, and the context is released either
// way.
bool confineFetcher(std::string& failure) {
  scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
  if (filter == nullptr) {
    failure = "seccomp_init failed";
    return false;
  }
  const auto refuse = SCMP_ACT_ERRNO(EPERM);
  int result = 0;
  for (const int call :
       {SCMP_SYS(execve),   SCMP_SYS(execveat), SCMP_SYS(ptrace),    SCMP_SYS(process_vm_writev),
        SCMP_SYS(openat2),  SCMP_SYS(creat),    SCMP_SYS(truncate),  SCMP_SYS(unlink),
        SCMP_SYS(unlinkat), SCMP_SYS(rename),   SCMP_SYS(renameat),  SCMP_SYS(renameat2),
        SCMP_SYS(mkdir),    SCMP_SYS(mkdirat),  SCMP_SYS(rmdir),     SCMP_SYS(link),
        SCMP_SYS(linkat),   SCMP_SYS(symlink),  SCMP_SYS(symlinkat), SCMP_SYS(mknod),
        SCMP_SYS(mknodat),  SCMP_SYS(chmod),    SCMP_SYS(fchmodat),  SCMP_SYS(chown),
        SCMP_SYS(lchown),   SCMP_SYS(fchownat)}) {
    if (result == 0) result = seccomp_rule_add(filter, refuse, call, 0);
  }
  // open's flags are its second argument, openat's its third (openat2 hides them in a
  // structure, so it goes altogether): any flag that writes or creates is refused.
  for (const auto& [call, flagsArgument] :
       {std::pair{SCMP_SYS(open), 1u}, std::pair{SCMP_SYS(openat), 2u}}) {
    for (const int flag : {O_WRONLY, O_RDWR, O_CREAT, O_TRUNC, O_APPEND}) {
      const scmp_datum_t mask = static_cast<scmp_datum_t>(flag);
      if (result == 0) {
        // Matches when (flags & mask) == mask, with one rule for each flag: O_WRONLY | O_CREAT
        // meets two of them, while O_RDONLY, which is 0, meets none.
        result = seccomp_rule_add(filter, refuse, call, 1,
                                  scmp_arg_cmp{flagsArgument, SCMP_CMP_MASKED_EQ, mask, mask});
      }
    }
  }
  if (result == 0) result = seccomp_load(filter);
  seccomp_release(filter);
  if (result != 0) {
    // libseccomp returns errors as negative errno values, hence the change of sign.
    failure = "seccomp: " + errnoText(-result);
    return false;
  }
  return true;
}

}  // namespace varnel
