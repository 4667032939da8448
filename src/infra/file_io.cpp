// SPDX-License-Identifier: GPL-3.0-or-later
#include "infra/file_io.h"

#include <system_error>

namespace varnel {

std::filesystem::path pathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8FromPath(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

std::string errnoText(int error) {
  return std::error_code(error, std::generic_category()).message();
}

}  // namespace varnel
