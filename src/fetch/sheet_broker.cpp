// SPDX-License-Identifier: GPL-3.0-or-later
#include "fetch/sheet_broker.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <initializer_list>
#include <utility>

#include "fetch/fetcher_sandbox.h"
#include "fetch/sheet_text.h"
#include "infra/file_io.h"
#include "infra/file_io_posix.h"
#include "infra/text.h"

namespace varnel {

namespace {

// An address longer than this is no sheet a page means; it is not even asked for.
constexpr std::size_t kMaxUrlBytes = 8192;
// A Content-Type is cut here: no charset a sheet means lies further in.
constexpr std::size_t kMaxTypeBytes = 1024;
// How much of an address the log names.
constexpr std::size_t kNamedUrlBytes = 512;
constexpr std::size_t kMaxFrameParts = 3;

// A frame on the socket: a line with the parts' lengths, then the parts one after another.
// A request is one part (the address); a reply is one (why not) or three (address after
// redirects, Content-Type, bytes).
bool writeFrame(int fd, std::initializer_list<std::string_view> parts) {
  std::string head;
  for (const std::string_view part : parts) {
    head += head.empty() ? "" : " ";
    head += std::to_string(part.size());
  }
  head += '\n';
  if (!writeAll(fd, {head})) return false;
  for (const std::string_view part : parts) {
    if (!writeAll(fd, {part})) return false;
  }
  return true;
}

bool readExactly(int fd, char* into, std::size_t size) {
  while (size > 0) {
    const ssize_t got = ::read(fd, into, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    into += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

// Nothing at the end of the stream, on a read error or on a frame over maxBytes.
std::optional<std::vector<std::string>> readFrame(int fd, std::size_t maxBytes) {
  std::string head;
  for (char c = 0; c != '\n';) {
    if (head.size() > 64 || !readExactly(fd, &c, 1)) return std::nullopt;
    head += c;
  }
  std::vector<std::size_t> lengths;
  std::size_t total = 0;
  const char* at = head.data();
  const char* const end = head.data() + head.size() - 1;
  while (at < end && lengths.size() < kMaxFrameParts) {
    std::size_t length = 0;
    const auto [next, error] = std::from_chars(at, end, length);
    if (error != std::errc() || length > maxBytes - total) return std::nullopt;
    total += length;
    lengths.push_back(length);
    at = next < end && *next == ' ' ? next + 1 : next;
  }
  if (at != end || lengths.empty()) return std::nullopt;
  std::vector<std::string> parts;
  for (const std::size_t length : lengths) {
    std::string part(length, '\0');
    if (!readExactly(fd, part.data(), length)) return std::nullopt;
    parts.push_back(std::move(part));
  }
  return parts;
}

// The fetcher's life: one request, one reply, until the parser closes its end.
[[noreturn]] void serve(int fd, const std::string& pageUrl, const SheetBounds& bounds) {
  SiteSheets sheets(pageUrl, bounds);
  for (;;) {
    const std::optional<std::vector<std::string>> request = readFrame(fd, kMaxUrlBytes);
    if (!request || request->size() != 1) ::_exit(0);
    SheetFetch got = sheets.fetch(request->front());
    // The reply stays within what the parser reads: the sheet's bytes are within the bounds
    // already, a server's headers are not.
    if (got.sheet && got.sheet->url.size() > kMaxUrlBytes) {
      got = {std::nullopt,
             "redirected to an address over " + std::to_string(kMaxUrlBytes) + " bytes"};
    }
    if (got.sheet)
      got.sheet->contentType.resize(std::min(got.sheet->contentType.size(), kMaxTypeBytes));
    const bool sent =
        got.sheet ? writeFrame(fd, {got.sheet->url, got.sheet->contentType, got.sheet->bytes})
                  : writeFrame(fd, {got.failure});
    if (!sent) ::_exit(0);
  }
}

std::string namedUrl(std::string url) {
  if (url.size() <= kNamedUrlBytes) return url;
  std::size_t cut = kNamedUrlBytes;
  while (cut > 0 && isUtf8Continuation(url[cut])) --cut;
  url.resize(cut);
  return url + "\xE2\x80\xA6";  // …
}

}  // namespace

SheetBroker::SheetBroker(std::string pageUrl, SheetBounds bounds)
    : pageUrl_(std::move(pageUrl)), bounds_(bounds), unavailable_("no sheet fetcher started") {}

SheetBroker::~SheetBroker() { finish(); }

void SheetBroker::start() {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    unavailable_ = "no socket for the sheet fetcher: " + errnoText(errno);
    return;
  }
  // A fetcher that is gone turns the parser's next write into an error, not its end.
  ::signal(SIGPIPE, SIG_IGN);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    unavailable_ = "no sheet fetcher: " + errnoText(errno);
    ::close(ends[0]);
    ::close(ends[1]);
    return;
  }
  if (pid == 0) {
    ::close(ends[0]);
    // It ends with the parser, and never holds the answer's pipe open.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(0);
    const int none = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (none < 0 || ::dup2(none, STDIN_FILENO) < 0 || ::dup2(none, STDOUT_FILENO) < 0) {
      ::_exit(0);
    }
    if (none > STDERR_FILENO) ::close(none);
    // Without its filter the fetcher ends: every sheet is then missing.
    if (std::string failure; !confineFetcher(failure)) ::_exit(0);
    serve(ends[1], pageUrl_, bounds_);
  }
  ::close(ends[1]);
  socket_ = ends[0];
  unavailable_.clear();
}

std::optional<css::LoadedSheet> SheetBroker::load(std::string_view href, std::string_view base) {
  const std::string url = resolveLink(std::string(base), std::string(href));
  if (url.size() > kMaxUrlBytes) {
    miss(url, "an address over " + std::to_string(kMaxUrlBytes) + " bytes");
    return std::nullopt;
  }
  if (socket_ < 0) {
    miss(url, unavailable_);
    return std::nullopt;
  }
  std::optional<std::vector<std::string>> reply;
  if (writeFrame(socket_, {url})) {
    reply = readFrame(socket_, bounds_.maxBytes + kMaxUrlBytes + kMaxTypeBytes);
  }
  if (!reply || (reply->size() != 1 && reply->size() != 3)) {
    finish();
    unavailable_ = "the sheet fetcher is gone";
    miss(url, unavailable_);
    return std::nullopt;
  }
  if (reply->size() == 1) {
    miss(url, std::move(reply->front()));
    return std::nullopt;
  }
  std::vector<std::string>& sheet = *reply;
  return css::LoadedSheet{std::move(sheet[0]), decodeStyleSheet(sheet[2], sheet[1])};
}

css::SheetLoader SheetBroker::loader() {
  return [this](std::string_view href, std::string_view base) { return load(href, base); };
}

void SheetBroker::finish() {
  if (socket_ >= 0) ::close(socket_);
  socket_ = -1;
}

void SheetBroker::reportMissing(PageAnswer& answer) const {
  answer.missingSheets = missing_;
  answer.unnamedMissingSheets = unnamed_;
}

void SheetBroker::miss(std::string url, std::string reason) {
  if (missing_.size() == kMaxNamedMissingSheets) {
    ++unnamed_;
    return;
  }
  // The answer carries UTF-8 only, whatever bytes a server put into an address.
  missing_.push_back({namedUrl(decodeUtf8(url)), decodeUtf8(reason)});
}

}  // namespace varnel
