// Reads a release page, from a file or from the web, the way a refresh reads it, and prints
// the three tables as one line of JSON.

#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "infra/file_io.h"
#include "infra/text.h"
#include "infra/varnel_error.h"
#include "parser/html_parser.h"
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

// The file's bytes, or nothing when it can't be read. Pipes are fine (`<(curl ...)`).
std::optional<std::string> readPage(const std::string& fileName) {
  try {
    return readWholeFile(fileName, FileKind::Any);
  } catch (const VarnelError&) {
    return std::nullopt;
  }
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

  std::unique_ptr<THTMLParser> parser;
  bool loaded = false;
  if (isWebAddress(page)) {
    parser = std::make_unique<THTMLParser>(page);
    loaded = parser->loaded();
  } else {
    std::optional<std::string> bytes = readPage(page);
    if (!bytes) {
      std::cerr << "varnel-dump-page: cannot read " << page << '\n';
      return kExitUsage;
    }
    parser = std::make_unique<THTMLParser>(THTMLParser::NoDownload{});
    loaded = parser->LoadDocument(std::move(*bytes));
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
