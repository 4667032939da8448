// SPDX-License-Identifier: GPL-3.0-or-later
// Reads a release page, from a file or from the web, the way a refresh reads it (through the
// helper varnel-fetch beside this tool), and prints the three tables as one line of JSON.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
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

// The dump is written straight into one line: building a JSON tree of every cell first cost
// more than the readers. The answer's texts are valid UTF-8 already (the answer is refused
// otherwise), so escaping is all they need.
void appendJsonString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  // JSON's short escapes, then \u00XX for the other control characters.
  constexpr std::string_view kEscaped = "\"\\\b\f\n\r\t";
  constexpr std::string_view kEscapeLetters = "\"\\bfnrt";
  for (const char c : text) {
    if (const std::size_t k = kEscaped.find(c); k != std::string_view::npos) {
      out += '\\';
      out += kEscapeLetters[k];
    } else if (static_cast<unsigned char>(c) < 0x20) {
      out += "\\u00";
      out += kHex[(c >> 4) & 0x0F];
      out += kHex[c & 0x0F];
    } else {
      out += c;
    }
  }
  out += '"';
}

void appendRows(std::string& out, const ReleaseTable& table) {
  out += '[';
  for (std::size_t r = 0; r < table.rowCount(); ++r) {
    const ReleaseRow& row = table.rowAt(r);
    out += r == 0 ? "[" : ",[";
    for (std::size_t c = 0; c < row.columnCount(); ++c) {
      if (c > 0) out += ',';
      const Cell& cell = row.cell(c);
      if (cell) {
        appendJsonString(out, *cell);
      } else {
        out += "null";
      }
    }
    out += ']';
  }
  out += ']';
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

  std::string out =
      loaded ? R"({"loaded":true,"tables":{"TL77":)" : R"({"loaded":false,"tables":{"TL77":)";
  appendRows(out, tl77);
  out += R"(,"TLReglament":)";
  appendRows(out, tlReglament);
  out += R"(,"TL81":)";
  appendRows(out, tl81);
  out += "}}\n";
  std::cout << out;
  return loaded ? kExitLoaded : kExitNotLoaded;
}

}  // namespace
}  // namespace varnel

int main(int argc, char** argv) { return varnel::run(argc, argv); }
