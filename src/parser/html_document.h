#pragma once

#include <memory>
#include <string>

namespace varnel {

// The page's HTML parsed into an element tree (gumbo), with the operations the table
// readers rely on. Immutable once built.
class HtmlDocument {
 public:
  // Parses UTF-8 text. Returns nothing only when the tree can't be built.
  static std::shared_ptr<HtmlDocument> parse(std::string utf8);
  ~HtmlDocument();

  // The rest of the interface is declared below by the document's own implementation.
 private:
  HtmlDocument();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace varnel
