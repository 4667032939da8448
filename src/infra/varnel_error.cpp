// SPDX-License-Identifier: GPL-3.0-or-later
#include "infra/varnel_error.h"

#include <algorithm>
#include <utility>

#include "infra/text.h"

namespace varnel {

namespace {

constexpr std::string_view kCutMark = "...";
// A reason keeps at least this much even behind a very long file name.
constexpr std::size_t kMinReasonBytes = 60;

std::string boundedReason(const std::string& subject, const std::string& reason) {
  const std::size_t used = subject.size() + 2;
  // With a 50-byte subject the reason gets 148 bytes; a 150-byte one would leave 48, so the
  // minimum of 60 applies and the whole text can reach 212.
  const std::size_t room = used < kMaxErrorTextBytes
                               ? std::max(kMaxErrorTextBytes - used, kMinReasonBytes)
                               : kMinReasonBytes;
  return boundedErrorText(reason, room);
}

}  // namespace

std::string boundedErrorText(std::string_view text, std::size_t maxBytes) {
  std::string out;
  const bool cut = text.size() > maxBytes;
  if (cut) {
    std::size_t keep = maxBytes > kCutMark.size() ? maxBytes - kCutMark.size() : 0;
    // text[keep] is the first byte dropped: while it continues a character, the cut moves back to
    // that character's start.
    while (keep > 0 && isUtf8Continuation(text[keep])) {
      --keep;
    }
    text = text.substr(0, keep);
  }
  out.reserve(text.size() + kCutMark.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    out += byte < 0x20 || byte == 0x7F ? '?' : c;
  }
  if (cut) {
    out += kCutMark;
  }
  return out;
}

VarnelError::VarnelError(std::string subject, std::string reason)
    : std::runtime_error(subject + ": " + boundedReason(subject, reason)),
      subject_(std::move(subject)),
      // The bounded reason is what follows "<subject>: " in what().
      reason_(what() + subject_.size() + 2) {}

// The limit grows with the subject, leaving room for a message that quotes a long file name. The
// reason is measured against subject_, because subject has been moved from by then.
VarnelError::VarnelError(std::string subject, std::string reason, const std::string& message)
    : std::runtime_error(boundedErrorText(
          message, std::max(kMaxErrorTextBytes, subject.size() + kMinReasonBytes))),
      subject_(std::move(subject)),
      reason_(boundedReason(subject_, reason)) {}

}  // namespace varnel
