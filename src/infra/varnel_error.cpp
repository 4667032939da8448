#include "infra/varnel_error.h"

#include <utility>

namespace varnel {

VarnelError::VarnelError(std::string subject, std::string reason)
    : std::runtime_error(subject + ": " + reason),
      subject_(std::move(subject)),
      reason_(std::move(reason)) {}

VarnelError::VarnelError(std::string subject, std::string reason, const std::string& message)
    : std::runtime_error(message), subject_(std::move(subject)), reason_(std::move(reason)) {}

}  // namespace varnel
