// SPDX-License-Identifier: GPL-3.0-or-later
#include "page/html_parser.h"

#include <new>
#include <utility>

#include "page/cp1251.h"
#include "page/html_document.h"
#include "parser/release_table_url.h"

namespace varnel {

THTMLParser::THTMLParser() : THTMLParser(ReleaseTableURL()) {}

THTMLParser::THTMLParser(const std::string& url, DownloadLimits limits,
                         const BeforeParse& beforeParse, const css::SheetLoader& sheets)
    : baseUrl_(url) {
  download(url, limits, beforeParse, sheets);
}

THTMLParser::THTMLParser(NoDownload) : baseUrl_(ReleaseTableURL()) {}

THTMLParser::THTMLParser(NoDownload, std::string baseUrl) : baseUrl_(std::move(baseUrl)) {}

THTMLParser::~THTMLParser() = default;

void THTMLParser::download(const std::string& url, DownloadLimits limits,
                           const BeforeParse& beforeParse, const css::SheetLoader& sheets) {
  FClient = std::make_unique<HttpClient>(limits);
  std::optional<std::string> body = FClient->get(url);
  if (!body) {
    failure_ = FClient->failure();
    return;
  }
  if (beforeParse && !beforeParse(failure_)) {
    return;
  }
  FLoaded = LoadDocument(std::move(*body), sheets);
}

bool THTMLParser::LoadDocument(std::string pageText, const css::SheetLoader& sheets) {
  FPageText = std::move(pageText);
  Fdoc.reset();
  try {
    Fdoc = HtmlDocument::parse(decodeWindows1251(FPageText), sheets);
  } catch (const std::bad_alloc&) {
    // A page too big for the memory left: the parser stays not loaded.
    Fdoc.reset();
    FLoaded = false;
    failure_ = "out of memory for the document";
    return false;
  }
  // A parser fed by its caller (NoDownload) is loaded by this call alone.
  FLoaded = Fdoc != nullptr;
  failure_ = FLoaded ? "" : "the document could not be built";
  return FLoaded;
}

}  // namespace varnel
