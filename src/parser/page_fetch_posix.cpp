// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "infra/diagnostic_log.h"
#include "infra/file_io.h"
#include "infra/varnel_error.h"
#include "parser/page_fetch.h"

extern char** environ;

namespace varnel {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::string_view kLogPrefix = "Page read: ";
constexpr std::size_t kReadChunk = 64 * 1024;

void logFailure(const std::string& what) { WriteLog(0, std::string(kLogPrefix) + what); }

// The page loaded, but without these sheets, as a browser whose sheet did not load shows it.
void logMissingSheets(const PageAnswer& answer) {
  for (const PageAnswer::MissingSheet& sheet : answer.missingSheets) {
    logFailure("style sheet not loaded: " + sheet.url + " (" + sheet.reason + ")");
  }
  if (answer.unnamedMissingSheets > 0) {
    logFailure(std::to_string(answer.unnamedMissingSheets) + " more style sheets not loaded");
  }
}

long long msSince(Clock::time_point start) {
  return std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
}

// The program's environment with the helper's own variable (`own`, NAME=value) in place of
// any of that name.
std::vector<char*> helperEnvironment(std::string& own) {
  const std::string_view name = std::string_view(own).substr(0, own.find('=') + 1);
  std::vector<char*> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!std::string_view(*entry).starts_with(name)) environment.push_back(*entry);
  }
  environment.push_back(own.data());
  environment.push_back(nullptr);
  return environment;
}

bool isExecutableFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { reset(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// The running helper. Whatever way the read ends, its whole process group is killed before
// the helper is reaped: the zombie keeps the group's id from being reused meanwhile.
class HelperProcess {
 public:
  HelperProcess() = default;
  HelperProcess(const HelperProcess&) = delete;
  HelperProcess& operator=(const HelperProcess&) = delete;
  ~HelperProcess() {
    if (pid_ > 0) reap();
  }

  // 0, or the errno of what failed.
  int start(const FetchRequest& request, int stdoutFd) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    const std::string input = request.stdinFile.empty() ? "/dev/null" : request.stdinFile;
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    // Nothing of the program's (its sockets, its lock, its log) reaches the helper.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // A process group of its own, so that killing it takes anything it started along; the
    // program's signal mask and dispositions stay behind.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // The helper leaves its linked sheets room within the deadline.
    std::vector<std::string> strings = {request.helper, std::string(kFetchDeadlineOption),
                                        std::to_string(request.bounds.deadline.count())};
    strings.insert(strings.end(), request.arguments.begin(), request.arguments.end());
    std::vector<char*> argv;
    for (std::string& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    std::string own(kFetchHelperEnvironment);
    std::vector<char*> environment = helperEnvironment(own);
    const int error = posix_spawn(&pid_, request.helper.c_str(), &actions, &attributes, argv.data(),
                                  environment.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
      pid_ = -1;
      return error;
    }
    // Readable once the helper has ended (Debian 12's header lacks C linkage for the wrapper).
    exitFd_.reset(static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)));
    return 0;
  }

  void kill() const { ::killpg(pid_, SIGKILL); }

  // Waits, at most until the deadline, for the helper to end; true when it has.
  bool awaitExit(PipeWaiter& waiter, Clock::time_point deadline) {
    while (!exited()) {
      const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
      if (left <= milliseconds(0)) return false;
      if (exitFd_.get() >= 0) {
        if (waiter.waitReadable(exitFd_.get(), left) == PipeWaiter::Wake::Cancelled) {
          throw Cancelled();
        }
      } else {
        // A kernel without process descriptors: the helper is closing down anyway.
        std::this_thread::sleep_for(milliseconds(1));
      }
    }
    return true;
  }

  // The exit status once it has ended; the group goes first.
  int reap() {
    kill();
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    exitFd_.reset();
    return status;
  }

 private:
  bool exited() const {
    siginfo_t info{};
    // WNOWAIT: it stays a zombie, and its group id stays taken, until reap().
    return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid_;
  }

  pid_t pid_ = -1;
  Descriptor exitFd_;
};

std::string describeStatus(int status) {
  if (WIFSIGNALED(status)) {
    const int signalNumber = WTERMSIG(status);
    const char* name = ::sigabbrev_np(signalNumber);
    return "ended by signal " + std::to_string(signalNumber) +
           (name != nullptr ? " (SIG" + std::string(name) + ")" : std::string());
  }
  return "exited with status " + std::to_string(WEXITSTATUS(status));
}

}  // namespace

PipeWaiter::Wake PollWaiter::waitReadable(int fd, milliseconds timeout) {
  pollfd entry{fd, POLLIN, 0};
  const int result = ::poll(&entry, 1, static_cast<int>(timeout.count()));
  // An interrupted wait is a short one; the caller looks at the clock again.
  return result > 0 ? Wake::Readable : Wake::TimedOut;
}

FetchRequest downloadRequest(std::string helper, const std::string& url) {
  FetchRequest request;
  request.helper = std::move(helper);
  request.arguments = {url};
  return request;
}

FetchRequest fileRequest(std::string helper, std::string fileName, const std::string& baseUrl) {
  FetchRequest request;
  request.helper = std::move(helper);
  request.arguments = {std::string(kFetchStdinOption), baseUrl};
  request.stdinFile = std::move(fileName);
  return request;
}

std::string findFetchHelper(const std::string& programFile) {
  const std::string beside =
      (std::filesystem::path(programFile).parent_path() / kFetchHelperName).string();
  if (isExecutableFile(beside)) return beside;
  const std::string installed =
      std::string(VARNEL_LIBEXEC_DIR) + "/" + std::string(kFetchHelperName);
  if (isExecutableFile(installed)) return installed;
  return {};
}

std::unique_ptr<FetchedPage> fetchPage(const FetchRequest& request, PipeWaiter& waiter) {
  auto notLoaded = [](const std::string& why) {
    logFailure(why);
    PageAnswer failed;
    failed.failure = why;
    return std::make_unique<FetchedPage>(std::move(failed));
  };
  if (request.helper.empty()) {
    return notLoaded("no " + std::string(kFetchHelperName) + " beside the program nor in " +
                     VARNEL_LIBEXEC_DIR);
  }
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    return notLoaded("no pipe for " + request.helper + ": " + errnoText(errno));
  }
  Descriptor readEnd(ends[0]);
  Descriptor writeEnd(ends[1]);
  ::fcntl(readEnd.get(), F_SETFL, O_NONBLOCK);

  const Clock::time_point start = Clock::now();
  const Clock::time_point deadline = start + request.bounds.deadline;
  HelperProcess helper;
  if (const int error = helper.start(request, writeEnd.get()); error != 0) {
    return notLoaded("cannot start " + request.helper + ": " + errnoText(error));
  }
  // Only the helper holds the write end now: its end of the answer is the end of the pipe.
  writeEnd.reset();

  const long long deadlineSeconds =
      std::chrono::duration_cast<std::chrono::seconds>(request.bounds.deadline).count();
  auto killedAt = [&](const std::string& bound) {
    helper.kill();
    return notLoaded(std::string(kFetchHelperName) + " killed after " +
                     std::to_string(msSince(start)) + " ms: " + bound);
  };
  const std::string overDeadline =
      "no complete answer within the deadline of " + std::to_string(deadlineSeconds) + " s";

  std::string answer;
  char chunk[kReadChunk];
  for (;;) {
    const ssize_t got = ::read(readEnd.get(), chunk, sizeof chunk);
    if (got > 0) {
      if (answer.size() + static_cast<std::size_t>(got) > request.bounds.maxAnswerBytes) {
        return killedAt("an answer over " + std::to_string(request.bounds.maxAnswerBytes) +
                        " bytes");
      }
      answer.append(chunk, static_cast<std::size_t>(got));
      continue;
    }
    if (got == 0) break;
    if (errno == EINTR) continue;
    if (errno != EAGAIN) {
      return killedAt("its answer can't be read: " + errnoText(errno));
    }
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    if (left <= milliseconds(0)) {
      return killedAt(overDeadline);
    }
    if (waiter.waitReadable(readEnd.get(), left) == PipeWaiter::Wake::Cancelled) {
      helper.kill();
      throw Cancelled();
    }
  }
  // The helper closes its output once the answer is out: the answer is read while the
  // system takes the process apart.
  std::string malformed;
  std::optional<PageAnswer> decoded = decodePageAnswer(answer, malformed);
  if (!helper.awaitExit(waiter, deadline)) {
    return killedAt(overDeadline);
  }
  const int status = helper.reap();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return notLoaded(std::string(kFetchHelperName) + " " + describeStatus(status) + " after " +
                     std::to_string(msSince(start)) + " ms" +
                     (decoded ? "" : ", without a complete answer"));
  }
  if (!decoded) {
    return notLoaded("a malformed answer from " + std::string(kFetchHelperName) + ": " + malformed);
  }
  // A failed download is an ordinary outcome of a read: not loaded, and no log line.
  if (!decoded->loaded) {
    return std::make_unique<FetchedPage>(std::move(*decoded));
  }
  logMissingSheets(*decoded);
  return std::make_unique<FetchedPage>(std::move(*decoded));
}

}  // namespace varnel
