// SPDX-License-Identifier: GPL-3.0-or-later
#include "page/html_parser.h"

#include <new>
#include <utility>

#include "page/cp1251.h"
#include "page/css/document_style.h"
#include "page/html_document.h"
#include "parser/release_table_url.h"

namespace varnel {

THTMLParser::THTMLParser() : THTMLParser(ReleaseTableURL()) {}

THTMLParser::THTMLParser(const std::string& url, DownloadLimits limits,
                         const BeforeParse& beforeParse, css::SheetLoader sheetLoader)
    : baseUrl_(url), sheetLoader_(std::move(sheetLoader)) {
  download(url, limits, beforeParse);
}

THTMLParser::THTMLParser(NoDownload) : baseUrl_(ReleaseTableURL()) {}

THTMLParser::THTMLParser(NoDownload, std::string baseUrl, css::SheetLoader sheetLoader)
    : baseUrl_(std::move(baseUrl)), sheetLoader_(std::move(sheetLoader)) {}

THTMLParser::~THTMLParser() = default;

void THTMLParser::download(const std::string& url, DownloadLimits limits,
                           const BeforeParse& beforeParse) {
  FClient = std::make_unique<HttpClient>(limits);
  std::optional<std::string> body = FClient->get(url);
  if (!body) {
    failure_ = FClient->failure();
    return;
  }
  // The transfer is over: the client's connection and descriptors go now, so that the parse
  // (confined, in the helper) holds no socket to the server.
  FClient.reset();
  if (beforeParse && !beforeParse(*body, failure_)) {
    return;
  }
  FLoaded = LoadDocument(std::move(*body));
}

bool THTMLParser::LoadDocument(std::string pageText) {
  FPageText = std::move(pageText);
  Fdoc.reset();
  try {
    Fdoc = HtmlDocument::parse(decodeWindows1251(FPageText), sheetLoader_, baseUrl_);
  } catch (const std::bad_alloc&) {
    // A page too big for the memory left: the parser stays not loaded.
    Fdoc.reset();
    FLoaded = false;
    failure_ = "out of memory for the document";
    return false;
  } catch (const css::SheetTooCostly& e) {
    // The page's style is over the reader's bounds: refused whole, as a page too big is.
    Fdoc.reset();
    FLoaded = false;
    failure_ = e.what();
    return false;
  }
  // A parser fed by its caller (NoDownload) is loaded by this call alone.
  FLoaded = Fdoc != nullptr;
  failure_ = FLoaded ? "" : "the document could not be built";
  return FLoaded;
}

}  // namespace varnel
