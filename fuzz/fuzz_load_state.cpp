// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to LoadState as a state file, for both layouts. Whatever loads
// must save and load again to the same rows.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "infra/atomic_file.h"
#include "infra/varnel_error.h"
#include "releases/release_table.h"

namespace {

const std::string& workDirectory() {
  static const std::string dir = [] {
    std::string templ =
        (std::filesystem::temp_directory_path() / "fuzz-load-state-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    return templ;
  }();
  return dir;
}

void loadAndRoundTrip(varnel::TableLayout layout, const std::string& input,
                      const std::string& copy) {
  varnel::ReleaseTable table(layout);
  table.appendRow();
  try {
    table.LoadState(input);
  } catch (const varnel::VarnelError&) {
    if (table.rowCount() != 0) {
      std::abort();  // unreadable content must leave the table empty
    }
    return;
  }
  // A table that loaded is valid UTF-8 throughout, so saving it must succeed.
  table.SaveState(copy);
  varnel::ReleaseTable again(layout);
  again.LoadState(copy);
  if (again.rowCount() != table.rowCount()) {
    std::abort();
  }
  for (std::size_t r = 0; r < table.rowCount(); ++r) {
    if (!(again.rowAt(r) == table.rowAt(r))) {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input = workDirectory() + "/input.tls";
  const std::string copy = workDirectory() + "/copy.tls";
  varnel::writeFileAtomically(input, std::string_view(reinterpret_cast<const char*>(data), size));
  loadAndRoundTrip(varnel::TableLayout::Platform, input, copy);
  loadAndRoundTrip(varnel::TableLayout::Reglament, input, copy);
  return 0;
}
