// SPDX-License-Identifier: GPL-3.0-or-later
// varnel-fetch: one read of the release page, in a process of its own.
//   varnel-fetch [--deadline-ms MS] URL          downloads the page at URL, and the style
//                                                sheets it links on its own site
//   varnel-fetch [--deadline-ms MS] --stdin URL  reads the page from stdin; URL only resolves
//                                                its links, and no sheet is fetched
// MS is the program's deadline for the whole read (by default the program's own), which the
// sheets must leave room in. Writes one answer on stdout (the program's format) and exits: 0
// once the answer is out.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fetch/sandbox.h"
#include "fetch/sheet_broker.h"
#include "infra/diagnostic_log.h"
#include "infra/file_io_posix.h"
#include "page/css/document_style.h"
#include "page/html_document.h"
#include "page/html_parser.h"
#include "page/http_client.h"
#include "parser/page_answer.h"
#include "parser/page_fetch.h"

namespace varnel {
namespace {

constexpr int kExitAnswered = 0;
constexpr int kExitNoAnswer = 1;
constexpr int kExitUsage = 2;

constexpr const char* kReadEndedInError = "the read of the page ended in an error";
constexpr std::size_t kMaxReasonBytes = 200;

std::string boundedText(std::string_view text) {
  return std::string(text.substr(0, kMaxReasonBytes));
}

// Prepared before the read: an exception that leaves a function that may not throw ends in
// std::terminate, and its abort() finds no way to signal the process under the filter (which
// then dies by SIGSEGV, without an answer). The answer says what happened instead.
const std::string* gTerminationAnswer = nullptr;

[[noreturn]] void answerTermination() {
  const bool written =
      gTerminationAnswer != nullptr && writeAll(STDOUT_FILENO, {*gTerminationAnswer});
  ::_exit(written ? kExitAnswered : kExitNoAnswer);
}

// Takes the rows a reader gives, every column of its table, absent cells kept apart.
class RowRecorder : public TableSink {
 public:
  RowRecorder(std::vector<PageAnswer::Row>& rows, std::size_t columns)
      : rows_(rows), columns_(columns) {}
  void clearRows() override { rows_.clear(); }
  std::size_t addRow() override {
    rows_.emplace_back(columns_);
    return rows_.size() - 1;
  }
  void setText(std::size_t row, std::size_t column, std::string text) override {
    rows_.at(row).at(column) = std::move(text);
  }

 private:
  std::vector<PageAnswer::Row>& rows_;
  std::size_t columns_;
};

PageAnswer answerOf(const THTMLParser& parser) {
  PageAnswer answer;
  answer.loaded = parser.loaded();
  if (!answer.loaded) {
    answer.failure = parser.failure();
    return answer;
  }
  answer.noTables = parser.document()->tables().empty();
  auto record = [&answer](PageTable table) {
    const auto index = static_cast<std::size_t>(table);
    return RowRecorder(answer.tables[index], columnCount(kPageTableLayouts[index]));
  };
  RowRecorder tl77 = record(PageTable::Table77);
  RowRecorder reglament = record(PageTable::Reglament);
  RowRecorder tl81 = record(PageTable::Table81);
  try {
    parser.ReadTable77(tl77);
    parser.ReadReglamentTable(reglament);
    parser.ReadTable81(tl81);
  } catch (const css::SheetTooCostly& e) {
    // Matching the page's selectors went over the bounds: no table is read.
    answer = PageAnswer{};
    answer.failure = e.what();
  }
  return answer;
}

bool confine(std::string& failure) {
  if (confineToOpenDescriptors(failure)) return true;
  failure = "the sandbox could not be entered: " + failure;
  return false;
}

// The page from stdin, at most the page cap.
PageAnswer readStdin(const std::string& baseUrl, std::optional<THTMLParser>& parser) {
  PageAnswer answer;
  std::string page;
  char chunk[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      answer.failure = "stdin can't be read";
      return answer;
    }
    if (page.size() + static_cast<std::size_t>(got) > kHelperMaxPageBytes) {
      answer.failure = "a page over " + std::to_string(kHelperMaxPageBytes) + " bytes";
      return answer;
    }
    page.append(chunk, static_cast<std::size_t>(got));
  }
  if (!confine(answer.failure)) return answer;
  parser.emplace(THTMLParser::NoDownload{}, baseUrl);
  parser->LoadDocument(std::move(page));
  return answerOf(*parser);
}

// The page and then its sheets must be in by three quarters of the program's deadline, which
// leaves the parse and the answer the rest: a server too slow for that is a failed download,
// which the program takes as quietly as any other. The sheets' fetcher is forked once the page
// is in, before the filter (which forbids forking), when the page may ask for a sheet.
PageAnswer download(const std::string& url, std::chrono::steady_clock::time_point transfersBy,
                    std::optional<THTMLParser>& parser, std::optional<SheetBroker>& sheets) {
  // The sheets come from the page's own site, over the page's scheme.
  if (plainHttpOnly(url, [](const char* name) { return std::getenv(name); })) {
    setUpForPlainHttpOnly();
  }
  DownloadLimits limits;
  limits.maxBodyBytes = kHelperMaxPageBytes;
  limits.totalTime = std::max(
      std::chrono::milliseconds(1),
      std::chrono::ceil<std::chrono::milliseconds>(transfersBy - std::chrono::steady_clock::now()));
  SheetBounds bounds;
  bounds.deadline = transfersBy;
  sheets.emplace(url, bounds);
  // A page that can't ask for a sheet is parsed without a fetcher, which leaves the confined
  // parser no way out at all and saves the fork.
  auto startSheetsAndConfine = [&sheets](std::string_view page, std::string& failure) {
    if (css::mayLoadSheets(page)) sheets->start();
    return confine(failure);
  };
  parser.emplace(url, limits, startSheetsAndConfine, sheets->loader());
  sheets->finish();
  PageAnswer answer = answerOf(*parser);
  if (answer.loaded) sheets->reportMissing(answer);
  return answer;
}

struct Options {
  bool fromStdin = false;
  std::string url;
  std::chrono::milliseconds deadline = FetchBounds{}.deadline;
};

std::optional<Options> parseOptions(int argc, char** argv) {
  Options options;
  int next = 1;
  if (next + 1 < argc && std::string_view(argv[next]) == kFetchDeadlineOption) {
    const std::string_view digits = argv[next + 1];
    long long ms = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), ms);
    if (error != std::errc() || end != digits.data() + digits.size() || ms <= 0) {
      return std::nullopt;
    }
    // Past a day, no clock arithmetic is asked to overflow.
    options.deadline = std::chrono::milliseconds(std::min(ms, 24LL * 3600 * 1000));
    next += 2;
  }
  if (next < argc && std::string_view(argv[next]) == kFetchStdinOption) {
    options.fromStdin = true;
    ++next;
  }
  if (next + 1 != argc) return std::nullopt;
  options.url = argv[next];
  return options;
}

// `sheets` and `answer` outlive the call: the process ends without taking them apart.
int run(int argc, char** argv, std::optional<THTMLParser>& parser,
        std::optional<SheetBroker>& sheets, PageAnswer& answer) {
  const auto start = std::chrono::steady_clock::now();
  const std::optional<Options> options = parseOptions(argc, argv);
  if (!options) {
    std::fprintf(stderr,
                 "usage: varnel-fetch [--deadline-ms MS] URL | "
                 "varnel-fetch [--deadline-ms MS] --stdin URL\n");
    return kExitUsage;
  }
  // The program writes the log lines; the helper, once confined, could not open the file.
  LogLevel = 0;
  PageAnswer terminated;
  terminated.failure = kReadEndedInError;
  static const std::string terminationAnswer = encodePageAnswer(terminated);
  gTerminationAnswer = &terminationAnswer;
  std::set_terminate(answerTermination);
  if (const std::string failure = enterHelperSandbox(); !failure.empty()) {
    answer.failure = "the sandbox could not be entered: " + failure;
  } else {
    try {
      answer = options->fromStdin
                   ? readStdin(options->url, parser)
                   : download(options->url, start + options->deadline * 3 / 4, parser, sheets);
    } catch (const std::bad_alloc&) {
      parser.reset();
      answer = PageAnswer{};
      answer.failure = "out of memory";
    } catch (const std::exception& error) {
      answer = PageAnswer{};
      answer.failure = "the page could not be read: " + boundedText(error.what());
    } catch (...) {
      answer = PageAnswer{};
      answer.failure = kReadEndedInError;
    }
  }
  // The rows are copies: the page's text, tree and style go back (the tree with its arena's
  // chunks, at once) before the answer is encoded, which then takes memory they held.
  parser.reset();
  const bool written = writeAll(STDOUT_FILENO, {encodePageAnswer(answer)});
  // The end of the output is the end of the answer: the program reads it while the process
  // is taken apart, which takes longer than the read itself on a small page.
  ::close(STDOUT_FILENO);
  return written ? kExitAnswered : kExitNoAnswer;
}

}  // namespace
}  // namespace varnel

int main(int argc, char** argv) {
  // The answer goes back to the system with the process: taking it apart row by row would
  // cost time after the answer is out. The parser is reset before the answer is encoded.
  std::optional<varnel::THTMLParser> parser;
  std::optional<varnel::SheetBroker> sheets;
  varnel::PageAnswer answer;
  // _exit: nothing is left to flush, no destructor runs, and no exit handler may run under
  // the filter (a leak checker's would need calls it no longer has).
  ::_exit(varnel::run(argc, argv, parser, sheets, answer));
}
