#pragma once

#include <memory>
#include <string>

#include "parser/http_client.h"
#include "parser/table_sink.h"

namespace varnel {

class HtmlDocument;

// One download of the release page held as an HTML document, with the three readers.
class THTMLParser {
 public:
  // Downloads ReleaseTableURL() and builds the document; never throws.
  THTMLParser();
  // The same against another address and with other limits (tests, the dump tool).
  explicit THTMLParser(const std::string& url, DownloadLimits limits = {});
  // No download: the caller feeds LoadDocument itself (the dump tool reading a file).
  struct NoDownload {};
  explicit THTMLParser(NoDownload);
  ~THTMLParser();
  THTMLParser(const THTMLParser&) = delete;
  THTMLParser& operator=(const THTMLParser&) = delete;

  // Stores the bytes, decodes them as Windows-1251 and builds Fdoc. True on success.
  bool LoadDocument(std::string pageText);

  void ReadTable77(TableSink& list) const;
  void ReadTable81(TableSink& list) const;
  void ReadReglamentTable(TableSink& list) const;

  bool loaded() const noexcept { return FLoaded; }
  const std::string& pageText() const noexcept { return FPageText; }
  const std::shared_ptr<HtmlDocument>& document() const noexcept { return Fdoc; }

 private:
  void download(const std::string& url, DownloadLimits limits);

  std::string FPageText;
  bool FLoaded = false;
  std::unique_ptr<HttpClient> FClient;
  std::shared_ptr<HtmlDocument> Fdoc;
  // Relative links are resolved against the address the page came from.
  std::string baseUrl_;
};

}  // namespace varnel
