// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "page/css/author_style.h"
#include "page/http_client.h"
#include "parser/release_page.h"

namespace varnel {

class HtmlDocument;

// One download of the release page held as an HTML document, with the three readers. It
// runs in the helper process (and in tests, benchmarks and fuzzers); the program holds the
// helper's answer instead.
class THTMLParser : public ReleasePage {
 public:
  // Runs between the end of the transfer and the parse, given the page's bytes; false leaves
  // the parser not loaded, with the reason it gives. The helper confines itself there.
  using BeforeParse = std::function<bool(std::string_view page, std::string& failure)>;

  // Downloads ReleaseTableURL() and builds the document; never throws.
  THTMLParser();
  // The same against another address and with other limits (tests, the helper). The page's
  // linked style sheets come through sheetLoader; without one they count as empty.
  explicit THTMLParser(const std::string& url, DownloadLimits limits = {},
                       const BeforeParse& beforeParse = {}, css::SheetLoader sheetLoader = {});
  // No download: the caller feeds LoadDocument itself (a page read from a file). The page's
  // address is baseUrl, by default ReleaseTableURL().
  struct NoDownload {};
  explicit THTMLParser(NoDownload);
  THTMLParser(NoDownload, std::string baseUrl, css::SheetLoader sheetLoader = {});
  ~THTMLParser();
  THTMLParser(const THTMLParser&) = delete;
  THTMLParser& operator=(const THTMLParser&) = delete;

  // Stores the bytes, decodes them as Windows-1251 and builds Fdoc with the page's own style
  // (its linked sheets through the parser's sheet loader). True on success; a page whose
  // style is over the reader's bounds is not loaded, failure() naming the bound.
  bool LoadDocument(std::string pageText);

  // The readers throw css::SheetTooCostly when matching the page's selectors goes over the
  // reader's bounds (the style is worked out as the cells ask for it).
  void ReadTable77(TableSink& list) const override;
  void ReadTable81(TableSink& list) const override;
  void ReadReglamentTable(TableSink& list) const override;

  bool loaded() const noexcept override { return FLoaded; }
  // Why the parser is not loaded: the client's error, the HTTP status, ...
  const std::string& failure() const noexcept { return failure_; }
  const std::string& pageText() const noexcept { return FPageText; }
  const std::shared_ptr<HtmlDocument>& document() const noexcept { return Fdoc; }

 private:
  void download(const std::string& url, DownloadLimits limits, const BeforeParse& beforeParse);

  std::string FPageText;
  bool FLoaded = false;
  std::unique_ptr<HttpClient> FClient;
  std::shared_ptr<HtmlDocument> Fdoc;
  // The address the page came from: its base element and links resolve against it.
  std::string baseUrl_;
  std::string failure_;
  css::SheetLoader sheetLoader_;
};

}  // namespace varnel
