// SPDX-License-Identifier: GPL-3.0-or-later
// The helper's seccomp filter, installed in a forked child of the test.
#include "fetch/sandbox.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "support/forked_child.h"

namespace varnel {
namespace {

// Each check is one letter of the report: 'y' when the call did what the filter means.
std::string runConfined() {
  test::ForkedChild child([](const test::ForkedChild::Side& side) {
    std::string failure;
    if (!confineToOpenDescriptors(failure)) ::_exit(2);
    auto report = [&](bool ok) { side.report(ok ? "y" : "n"); };
    auto refused = [](long result) { return result == -1 && errno == EPERM; };
    report(refused(::open("/etc/hostname", O_RDONLY)));
    report(refused(::socket(AF_INET, SOCK_STREAM, 0)));
    char* const argv[] = {const_cast<char*>("/bin/true"), nullptr};
    report(refused(::execv("/bin/true", argv)));
    report(refused(::dup(STDERR_FILENO)));
    // Memory, but nothing executable.
    void* data =
        ::mmap(nullptr, 1 << 20, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    report(data != MAP_FAILED);
    report(data != MAP_FAILED && refused(::mprotect(data, 4096, PROT_READ | PROT_EXEC)));
    void* code = ::mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    report(code == MAP_FAILED && errno == EPERM);
    report(std::malloc(64 << 20) != nullptr);
    // Futexes: a one-time initialisation wakes its process's own waiters (there are none);
    // nothing that waits, requeues or reaches another process's futex.
    int word = 0;
    auto futex = [&word](int op) { return ::syscall(SYS_futex, &word, op, 1, nullptr, &word, 0); };
    report(futex(FUTEX_WAKE_PRIVATE) == 0);
#ifndef VARNEL_SANITIZED
    report(refused(futex(FUTEX_WAKE)));
    report(refused(futex(FUTEX_WAIT_PRIVATE)));
    report(refused(futex(FUTEX_CMP_REQUEUE_PRIVATE)));
    report(refused(futex(FUTEX_WAKE_OP_PRIVATE)));
#endif
  });
  return child.finish();
}

TEST(HelperSandbox, AfterTheFilterNoFileSocketOrProgramOnlyMemoryAndOpenDescriptors) {
  // open, socket, execve, dup refused; mmap works; no executable memory; malloc works; a
  // private futex wake works, and (where no sanitizer's runtime needs futexes) nothing else.
#ifdef VARNEL_SANITIZED
  EXPECT_EQ(runConfined(), "yyyyyyyyy");
#else
  EXPECT_EQ(runConfined(), "yyyyyyyyyyyyy");
#endif
}

}  // namespace
}  // namespace varnel
