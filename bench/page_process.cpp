// SPDX-License-Identifier: GPL-3.0-or-later
// The two processes of the page-read comparison in bench/page_process.sh:
//   varnel-bench-page-process write FILE   writes the benchmarks' 2 MiB Windows-1251 page
//   varnel-bench-page-process parse FILE   gumbo's bare parse of that page, and nothing more
//   varnel-bench-page-process parse-and-exit FILE   the same, leaving the tree to the end of
//                                            the process, as the helper leaves its document
#include <gumbo.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "infra/file_io.h"
#include "page/cp1251.h"
#include "release_page_bytes.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: varnel-bench-page-process write|parse|parse-and-exit FILE\n");
    return 2;
  }
  if (std::string_view(argv[1]) == "write") {
    std::ofstream(argv[2], std::ios::binary) << varnel::pageBytes();
    return 0;
  }
  const std::string bytes = varnel::readWholeFile(argv[2], varnel::FileKind::Any);
  // The same decoding and options as the helper's, so that only the rest differs.
  const std::string utf8 = varnel::decodeWindows1251(bytes);
  GumboOptions options = kGumboDefaultOptions;
  options.max_errors = 0;
  GumboOutput* output = gumbo_parse_with_options(&options, utf8.data(), utf8.size());
  if (std::string_view(argv[1]) == "parse-and-exit") {
    std::_Exit(output != nullptr ? 0 : 1);
  }
  gumbo_destroy_output(&options, output);
  return 0;
}
