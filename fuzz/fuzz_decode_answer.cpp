// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the decoder of the helper's answer, as a helper gone wrong would
// send them, and reads a decoded answer into release tables as the program does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "parser/fetched_page.h"
#include "parser/page_answer.h"
#include "releases/release_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varnel;
  std::string error;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::optional<PageAnswer> answer = decodePageAnswer(bytes, error);
  if (!answer) {
    return 0;
  }
  // What decodes encodes back to the same bytes: one form per answer.
  if (encodePageAnswer(*answer) != bytes) {
    std::abort();
  }
  const FetchedPage page(std::move(*answer));
  ReleaseTable tl77(TableLayout::Platform);
  ReleaseTable reglament(TableLayout::Reglament);
  ReleaseTable tl81(TableLayout::Platform);
  page.ReadTable77(tl77);
  page.ReadReglamentTable(reglament);
  page.ReadTable81(tl81);
  return 0;
}
