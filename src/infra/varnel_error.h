#pragma once

#include <stdexcept>
#include <string>

namespace varnel {

// The one error type of the program: it names the file or the operation that failed and
// why. what() reads "<subject>: <reason>" unless a message of its own is given.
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

}  // namespace varnel
