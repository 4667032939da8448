// Reads a release page, from a file or from the web, the way a refresh reads it (through the
// helper varnel-fetch beside this tool), and prints the three tables as one line of JSON.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "infra/program_paths.h"
#include "infra/text.h"
#include "parser/page_fetch.h"
#include "parser/release_table_url.h"
#include "releases/release_table.h"

namespace varnel {
namespace {

constexpr int kExitLoaded = 0;
constexpr int kExitNotLoaded = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "usage: varnel-dump-page PAGE | --default-url  (PAGE: a file, or an http:// or https:// "
    "address)";

bool isWebAddress(std::string_view page) {
  return startsWithIgnoringAsciiCase(page, "http://") ||
         startsWithIgnoringAsciiCase(page, "https://");
}

// Whether the page file can be read; pipes are fine (`<(curl ...)`).
bool readable(const std::string& fileName) {
  std::error_code ec;
  if (std::filesystem::is_directory(fileName, ec)) {
    return false;
  }
  return std::ifstream(fileName, std::ios::binary).good();
}

nlohmann::ordered_json rowsOf(const ReleaseTable& table) {
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  for (std::size_t r = 0; r < table.rowCount(); ++r) {
    const ReleaseRow& row = table.rowAt(r);
    nlohmann::ordered_json cells = nlohmann::ordered_json::array();
    for (std::size_t c = 0; c < row.columnCount(); ++c) {
      const Cell& cell = row.cell(c);
      cells.push_back(cell ? nlohmann::ordered_json(*cell) : nlohmann::ordered_json(nullptr));
    }
    rows.push_back(std::move(cells));
  }
  return rows;
}

int run(int argc, char** argv) {
  initReleaseTableURL();
  if (argc != 2) {
    std::cerr << kUsage << '\n';
    return kExitUsage;
  }
  const std::string page = argv[1];
  if (page == "--default-url") {
    std::cout << ReleaseTableURL() << '\n';
    return kExitLoaded;
  }

  const std::string helper = findFetchHelper(programFilePath());
  FetchRequest request;
  if (isWebAddress(page)) {
    request = downloadRequest(helper, page);
  } else {
    if (!readable(page)) {
      std::cerr << "varnel-dump-page: cannot read " << page << '\n';
      return kExitUsage;
    }
    request = fileRequest(helper, page, ReleaseTableURL());
  }
  PollWaiter waiter;
  const std::unique_ptr<FetchedPage> parser = fetchPage(request, waiter);
  const bool loaded = parser->loaded();
  if (!loaded) {
    std::cerr << "varnel-dump-page: not loaded: " << parser->answer().failure << '\n';
  }

  ReleaseTable tl77(TableLayout::Platform);
  ReleaseTable tlReglament(TableLayout::Reglament);
  ReleaseTable tl81(TableLayout::Platform);
  if (loaded) {
    parser->ReadTable77(tl77);
    parser->ReadReglamentTable(tlReglament);
    parser->ReadTable81(tl81);
  }

  nlohmann::ordered_json out;
  out["loaded"] = loaded;
  out["tables"]["TL77"] = rowsOf(tl77);
  out["tables"]["TLReglament"] = rowsOf(tlReglament);
  out["tables"]["TL81"] = rowsOf(tl81);
  // Cells are UTF-8 already; a stray invalid byte must not cost the whole dump.
  std::cout << out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
  return loaded ? kExitLoaded : kExitNotLoaded;
}

}  // namespace
}  // namespace varnel

int main(int argc, char** argv) { return varnel::run(argc, argv); }
