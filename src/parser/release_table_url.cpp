// SPDX-License-Identifier: GPL-3.0-or-later
#include "parser/release_table_url.h"

#include <cstdlib>

namespace varnel {

namespace {

std::string& releaseTableUrl() {
  static std::string url = VARNEL_RELEASE_URL_DEFAULT;
  return url;
}

}  // namespace

const std::string& ReleaseTableURL() { return releaseTableUrl(); }

void initReleaseTableURL() {
  // An empty value counts as unset: it could only ever fail to download.
  const char* value = std::getenv("VARNEL_RELEASE_URL");
  if (value != nullptr && *value != '\0') {
    releaseTableUrl() = value;
  }
}

}  // namespace varnel
