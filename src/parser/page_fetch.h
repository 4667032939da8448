// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "parser/fetched_page.h"
#include "parser/page_answer.h"

namespace varnel {

// The helper executable that downloads and parses the page, one process per read.
inline constexpr std::string_view kFetchHelperName = "varnel-fetch";
// Its options: the page comes on stdin, the address only resolves its links; the read's
// deadline in milliseconds, which its linked style sheets must leave room in.
inline constexpr std::string_view kFetchStdinOption = "--stdin";
inline constexpr std::string_view kFetchDeadlineOption = "--deadline-ms";
// Put into the helper's environment, over the program's own: GnuTLS, which libcurl's
// dependencies load for protocols the helper refuses (rtmp, ldap), stays uninitialised
// instead of setting itself up, its configuration file read, at every start.
inline constexpr std::string_view kFetchHelperEnvironment = "GNUTLS_NO_IMPLICIT_INIT=1";

// The bounds the program holds a read to; reaching one kills the helper.
struct FetchBounds {
  // From the start of the helper to the end of its answer.
  std::chrono::milliseconds deadline = std::chrono::seconds(120);
  std::size_t maxAnswerBytes = kMaxAnswerBytes;
};

// How the caller waits for the helper's pipe: the program keeps its event loop running, a
// tool just polls.
class PipeWaiter {
 public:
  enum class Wake { Readable, TimedOut, Cancelled };
  virtual ~PipeWaiter() = default;
  // Until fd is readable (or closed), the time is up, or the caller gives up on the read.
  virtual Wake waitReadable(int fd, std::chrono::milliseconds timeout) = 0;
};

// Waits in poll(2); never cancelled.
class PollWaiter : public PipeWaiter {
 public:
  Wake waitReadable(int fd, std::chrono::milliseconds timeout) override;
};

struct FetchRequest {
  std::string helper;  // the helper's path; empty when none was found
  std::vector<std::string> arguments;
  std::string stdinFile;  // empty: the helper reads nothing
  FetchBounds bounds;
};

// Downloads the page at url.
FetchRequest downloadRequest(std::string helper, const std::string& url);
// Reads the page from a file; its relative links resolve against baseUrl.
FetchRequest fileRequest(std::string helper, std::string fileName, const std::string& baseUrl);

// The helper beside the program file, else the one in the installation's libexec folder;
// empty when neither is there.
std::string findFetchHelper(const std::string& programFile);

// Runs the helper and takes its answer. A failed download (a server that has not sent the
// page by three quarters of the deadline included: the helper gives up on it itself) gives a
// page that is not loaded and leaves the log as it was (answer().failure says why). A missing helper, one that fails,
// is killed, exits without a complete answer or answers anything malformed, and a bound
// reached each give a page that is not loaded and one log line with the reason. A loaded page
// logs one line for each linked style sheet that could not be had. Throws Cancelled (after
// killing the helper) when the waiter gives up.
std::unique_ptr<FetchedPage> fetchPage(const FetchRequest& request, PipeWaiter& waiter);

}  // namespace varnel
