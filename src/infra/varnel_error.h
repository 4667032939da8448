// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace varnel {

// Error texts reach a message box and one line of the log; a reason taken from a file's
// content (a parser's "last read" token, say) could otherwise be as long as the file.
inline constexpr std::size_t kMaxErrorTextBytes = 200;

// The text cut to at most `maxBytes` bytes at a character boundary ("..." marks a cut),
// with control characters (line breaks included) shown as '?', so that it stays one line.
std::string boundedErrorText(std::string_view text, std::size_t maxBytes = kMaxErrorTextBytes);

// The one error type of the program: it names the file or the operation that failed and
// why. what() reads "<subject>: <reason>" unless a message of its own is given; the reason
// is cut so that what() stays within kMaxErrorTextBytes while the subject stays whole.
class VarnelError : public std::runtime_error {
 public:
  VarnelError(std::string subject, std::string reason);
  VarnelError(std::string subject, std::string reason, const std::string& message);

  const std::string& subject() const noexcept { return subject_; }
  const std::string& reason() const noexcept { return reason_; }

 private:
  std::string subject_;
  std::string reason_;
};

// Thrown when the program is quitting in the middle of a refresh: the refresh ends where it
// is, and nothing reports it.
class Cancelled : public std::exception {
 public:
  const char* what() const noexcept override { return "cancelled"; }
};

}  // namespace varnel
