// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <linux/close_range.h>
#include <linux/futex.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "fetch/sandbox.h"
#include "infra/file_io.h"

namespace varnel {

namespace {

std::string failedStep(const char* what, int error) {
  return std::string(what) + ": " + errnoText(error);
}

bool setLimit(int resource, rlim_t value) {
  const rlimit limit{value, value};
  return ::setrlimit(resource, &limit) == 0;
}

#ifdef VARNEL_SANITIZED
// ASan reserves terabytes of address space for its shadow memory: sanitizer builds go
// without the address-space cap. Their runtimes need a few more calls under the filter: UBSan
// checks that memory is readable by writing it into a pipe of its own (made and closed), ASan's
// allocator asks for its thread's id and waits on its own locks.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

}  // namespace

std::string enterHelperSandbox() {
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
    return failedStep("PR_SET_NO_NEW_PRIVS", errno);
  }
  if (::syscall(SYS_close_range, STDERR_FILENO + 1, ~0U, 0) != 0) {
    return failedStep("close_range", errno);
  }
  if (!setLimit(RLIMIT_CPU, static_cast<rlim_t>(kHelperCpuSeconds))) {
    return failedStep("RLIMIT_CPU", errno);
  }
  if (!kSanitized && !setLimit(RLIMIT_AS, kHelperAddressSpaceBytes)) {
    return failedStep("RLIMIT_AS", errno);
  }
  return {};
}

bool confineToOpenDescriptors(std::string& failure) {
  scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ERRNO(EPERM));
  if (filter == nullptr) {
    failure = "seccomp_init failed";
    return false;
  }
  // Closing is allowed too: the client's clean-up closes its socket, and that gives nothing new.
  const int allowed[] = {
      SCMP_SYS(read),    SCMP_SYS(readv), SCMP_SYS(write),      SCMP_SYS(writev),
      SCMP_SYS(close),   SCMP_SYS(brk),   SCMP_SYS(munmap),     SCMP_SYS(mremap),
      SCMP_SYS(madvise), SCMP_SYS(exit),  SCMP_SYS(exit_group), SCMP_SYS(rt_sigreturn),
  };
  int result = 0;
  for (const int call : allowed) {
    if (result == 0) result = seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0);
  }
  if (kSanitized) {
    for (const int call :
         {SCMP_SYS(pipe2), SCMP_SYS(futex), SCMP_SYS(sched_yield), SCMP_SYS(gettid),
          SCMP_SYS(getpid), SCMP_SYS(sigaltstack), SCMP_SYS(rt_sigprocmask)}) {
      if (result == 0) result = seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0);
    }
  } else if (result == 0) {
    // A one-time initialisation (pthread_once, which ICU's lazy set-up runs through) ends by
    // waking whoever waits for it, even when nobody does. Waking the waiters of the process's
    // own private futexes is all a single thread ever asks; it never waits on itself, and
    // every other futex operation stays refused.
    result = seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(futex), 1,
                              SCMP_A1_32(SCMP_CMP_EQ, FUTEX_WAKE_PRIVATE));
  }
  // Memory, but never executable: a hostile page gets no place to put code.
  for (const int call : {SCMP_SYS(mmap), SCMP_SYS(mprotect)}) {
    if (result == 0) {
      result = seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 1,
                                SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0));
    }
  }
  if (result == 0) result = seccomp_load(filter);
  seccomp_release(filter);
  if (result != 0) {
    failure = failedStep("seccomp", -result);
    return false;
  }
  return true;
}

}  // namespace varnel
