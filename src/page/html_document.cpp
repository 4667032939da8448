// SPDX-License-Identifier: GPL-3.0-or-later
#include "page/html_document.h"

#include <gumbo.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "page/css/document_style.h"
#include "page/gumbo_tree.h"
#include "page/http_client.h"
#include "page/inner_text.h"

namespace varnel {

using namespace gumbo_tree;

namespace {

// Where one document's tree lives. Gumbo makes a large page's tree of hundreds of thousands
// of small blocks (nodes, vectors, strings, the tokenizer's buffers); from the heap each one
// costs an allocation, and the tree's teardown a walk over every node and as many frees.
// Here the small blocks come from large chunks, a freed one goes on a list of its size for
// the next block of that size, and the whole tree goes with the chunks at once.
class TreeArena {
 public:
  TreeArena() = default;
  TreeArena(const TreeArena&) = delete;
  TreeArena& operator=(const TreeArena&) = delete;
#ifdef VARNEL_SANITIZED
  // Every block from the heap, one by one, where the sanitizer watches its bounds and life.
  ~TreeArena() {
    for (void* block : live_) std::free(block);
  }
  static void* allocate(void* arena, std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) return nullptr;
    try {
      static_cast<TreeArena*>(arena)->live_.insert(block);
    } catch (const std::bad_alloc&) {  // gumbo is C: it is told by a null block
      std::free(block);
      return nullptr;
    }
    return block;
  }
  static void release(void* arena, void* block) {
    static_cast<TreeArena*>(arena)->live_.erase(block);
    std::free(block);
  }

 private:
  std::unordered_set<void*> live_;
#else
  ~TreeArena() {
    for (void* chunk : chunks_) std::free(chunk);
    while (huge_ != nullptr) {
      Run* next = huge_->next;
      std::free(huge_->raw);
      huge_ = next;
    }
  }

  static void* allocate(void* arena, std::size_t size) {
    return static_cast<TreeArena*>(arena)->allocate(size);
  }
  static void release(void* arena, void* block) {
    if (block != nullptr) static_cast<TreeArena*>(arena)->release(block);
  }

 private:
  // The blocks of one size lie side by side in runs of their own, with no header in front of
  // each: a walk over the tree's nodes reads the nodes and little else, two cache lines for
  // each. A block finds its run by its address. The sizes: steps of kGrain up to kSmall, then
  // powers of two (those of gumbo's growing buffers) up to kLargest; a bigger block has a run
  // of its own, freed with the block.
  static constexpr std::size_t kGrain = 8;  // gumbo's blocks hold pointers and integers at most
  static constexpr std::size_t kSmall = 1024;
  static constexpr std::size_t kLargest = 16384;
  static constexpr std::size_t kClasses = kSmall / kGrain + 4;  // 2, 4, 8 and 16 KiB
  static constexpr std::size_t kRun = std::size_t{1} << 16;
  static constexpr std::size_t kChunk = std::size_t{1} << 20;  // runs at a time
  static constexpr std::size_t kLine = 64;  // the run's header takes the first cache line
  static constexpr std::size_t kHuge = ~std::size_t{0};

  struct Run {
    std::size_t size;  // of its blocks: rounded, or kHuge
    void* raw;         // of a huge run: what the heap gave
    Run* prev;         // of a huge run: the list the arena frees them from
    Run* next;
  };
  static_assert(sizeof(Run) <= kLine);

  struct Free {
    Free* next;
  };

  // Where new blocks of one size are cut.
  struct Cut {
    char* next = nullptr;
    char* end = nullptr;
  };

  static Run* runOf(void* block) {
    return reinterpret_cast<Run*>(reinterpret_cast<std::uintptr_t>(block) & ~(kRun - 1));
  }

  static std::size_t classOf(std::size_t rounded) {
    return rounded <= kSmall ? rounded / kGrain - 1
                             : kSmall / kGrain + std::countr_zero(rounded / (2 * kSmall));
  }

  void* allocate(std::size_t size) {
    if (size > kLargest) {
      return hugeBlock(size);
    }
    const std::size_t rounded = size == 0        ? kGrain
                                : size <= kSmall ? (size + kGrain - 1) / kGrain * kGrain
                                                 : std::bit_ceil(size);
    const std::size_t cls = classOf(rounded);
    if (Free* block = free_[cls]) {
      free_[cls] = block->next;
      return block;
    }
    return cut(cuts_[cls], rounded);
  }

  void release(void* block) {
    Run* run = runOf(block);
    if (run->size == kHuge) {
      (run->prev != nullptr ? run->prev->next : huge_) = run->next;
      if (run->next != nullptr) run->next->prev = run->prev;
      std::free(run->raw);
      return;
    }
    Free* freed = static_cast<Free*>(block);
    const std::size_t cls = classOf(run->size);
    freed->next = free_[cls];
    free_[cls] = freed;
  }

  // A block of `rounded` bytes from the run `cut` is cutting, or from a new run of them.
  void* cut(Cut& cut, std::size_t rounded) {
    if (static_cast<std::size_t>(cut.end - cut.next) < rounded) {
      char* run = newRun();
      if (run == nullptr) return nullptr;
      *reinterpret_cast<Run*>(run) = {rounded, nullptr, nullptr, nullptr};
      cut.next = run + kLine;
      cut.end = run + kRun;
    }
    void* block = cut.next;
    cut.next += rounded;
    return block;
  }

  char* newRun() {
    if (nextRun_ == chunkEnd_) {
      // One run's worth more than the chunk, to align the chunk's runs on their size.
      void* raw = std::malloc(kChunk + kRun);
      if (raw == nullptr) return nullptr;
      chunks_.push_back(raw);
      nextRun_ = aligned(raw);
      chunkEnd_ = nextRun_ + kChunk;
    }
    char* run = nextRun_;
    nextRun_ += kRun;
    return run;
  }

  void* hugeBlock(std::size_t size) {
    if (size > std::numeric_limits<std::size_t>::max() - kRun - kLine) return nullptr;
    void* raw = std::malloc(size + kRun + kLine);
    if (raw == nullptr) return nullptr;
    auto* run = reinterpret_cast<Run*>(aligned(raw));
    *run = {kHuge, raw, nullptr, huge_};
    if (huge_ != nullptr) huge_->prev = run;
    huge_ = run;
    return reinterpret_cast<char*>(run) + kLine;
  }

  static char* aligned(void* raw) {
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(raw);
    return static_cast<char*>(raw) + ((kRun - at % kRun) % kRun);
  }

  std::vector<void*> chunks_;
  char* nextRun_ = nullptr;
  char* chunkEnd_ = nullptr;
  std::array<Cut, kClasses> cuts_{};
  std::array<Free*, kClasses> free_{};
  Run* huge_ = nullptr;
#endif
};

// Gumbo's defaults keep every parse error with a copy of the stack of open elements, which
// a deeply nested page turns into gigabytes; no error is ever looked at.
GumboOptions gumboOptions(TreeArena& arena) {
  GumboOptions options = kGumboDefaultOptions;
  options.max_errors = 0;
  options.allocator = &TreeArena::allocate;
  options.deallocator = &TreeArena::release;
  options.userdata = &arena;
  return options;
}

}  // namespace

bool HtmlElement::isAnchor() const noexcept {
  return node_ != nullptr && isHtml(node_, GUMBO_TAG_A);
}

std::optional<std::string_view> HtmlElement::attribute(const char* name) const noexcept {
  if (node_ == nullptr) {
    return std::nullopt;
  }
  const GumboAttribute* attr = findAttribute(node_, name);
  if (attr == nullptr) {
    return std::nullopt;
  }
  return std::string_view(attr->value);
}

HtmlElement HtmlElement::firstElementChild() const noexcept {
  if (node_ == nullptr) {
    return {};
  }
  const GumboVector& nodes = childNodes(node_);
  for (unsigned i = 0; i < nodes.length; ++i) {
    if (isElement(childAt(nodes, i))) {
      return near(childAt(nodes, i));
    }
  }
  return {};
}

std::vector<HtmlElement> HtmlElement::rows() const {
  std::vector<HtmlElement> head;
  std::vector<HtmlElement> body;
  std::vector<HtmlElement> foot;
  if (node_ == nullptr || !isHtml(node_, GUMBO_TAG_TABLE)) {
    return body;
  }
  auto rowsOf = [this](const GumboNode* section, std::vector<HtmlElement>& into) {
    const GumboVector& nodes = childNodes(section);
    for (unsigned i = 0; i < nodes.length; ++i) {
      if (isHtml(childAt(nodes, i), GUMBO_TAG_TR)) {
        into.push_back(near(childAt(nodes, i)));
      }
    }
  };
  const GumboVector& nodes = childNodes(node_);
  for (unsigned i = 0; i < nodes.length; ++i) {
    const GumboNode* child = childAt(nodes, i);
    if (isHtml(child, GUMBO_TAG_TR)) {
      body.push_back(near(child));
    } else if (isHtml(child, GUMBO_TAG_TBODY)) {
      rowsOf(child, body);
    } else if (isHtml(child, GUMBO_TAG_THEAD)) {
      rowsOf(child, head);
    } else if (isHtml(child, GUMBO_TAG_TFOOT)) {
      rowsOf(child, foot);
    }
  }
  head.insert(head.end(), body.begin(), body.end());
  head.insert(head.end(), foot.begin(), foot.end());
  return head;
}

std::vector<HtmlElement> HtmlElement::cells() const {
  std::vector<HtmlElement> result;
  if (node_ == nullptr || !isHtml(node_, GUMBO_TAG_TR)) {
    return result;
  }
  const GumboVector& nodes = childNodes(node_);
  for (unsigned i = 0; i < nodes.length; ++i) {
    const GumboNode* child = childAt(nodes, i);
    if (isHtml(child, GUMBO_TAG_TD) || isHtml(child, GUMBO_TAG_TH)) {
      result.push_back(near(child));
    }
  }
  return result;
}

std::string HtmlElement::innerText() const {
  return node_ == nullptr ? std::string() : innerTextOf(node_, style_, lineStarts_);
}

HtmlRow::HtmlRow(const HtmlElement& row)
    : cells_(row.cells()), rendering_(row.node_, row.style_, row.lineStarts_) {}

HtmlRow::HtmlRow(const HtmlElement& row, const ChildRendering& group)
    : cells_(row.cells()), rendering_(group, row.node_) {}

std::string HtmlRow::cellText(std::size_t cell) const {
  return rendering_.innerTextOf(cells_.at(cell).node_);
}

HtmlTableRows::HtmlTableRows(const HtmlElement& table) : rows_(table.rows()) {
  std::unordered_map<const GumboNode*, std::size_t> groups;
  groupOf_.reserve(rows_.size());
  for (const HtmlElement& row : rows_) {
    const GumboNode* parent = row.node_->parent;
    const auto [group, added] = groups.try_emplace(parent, groups_.size());
    if (added) {
      groups_.emplace_back(parent, row.style_, row.lineStarts_);
    }
    groupOf_.push_back(group->second);
  }
}

HtmlRow HtmlTableRows::row(std::size_t index) const {
  return HtmlRow(rows_.at(index), groups_[groupOf_[index]]);
}

struct HtmlDocument::Impl {
  std::string text;  // gumbo's tree points into it
  TreeArena arena;   // and lives in it: it goes with the arena, not node by node
  GumboOutput* output = nullptr;
  std::vector<HtmlElement> tables;
  std::string baseUrl;
  std::unique_ptr<css::AuthorStyle> style;  // reads the tree: goes first
  LineStarts lineStarts;
};

HtmlDocument::HtmlDocument() : impl_(std::make_unique<Impl>()) {}

HtmlDocument::~HtmlDocument() = default;

std::shared_ptr<HtmlDocument> HtmlDocument::parse(std::string utf8, const css::SheetLoader& loader,
                                                  const std::string& url) {
  return build(
      std::move(utf8), url,
      [&loader](css::DocumentOutline& outline, const css::DocumentUrls& urls) {
        return css::readDocumentStyle(std::move(outline), loader, {}, urls);
      },
      true);
}

std::shared_ptr<HtmlDocument> HtmlDocument::parse(std::string utf8, const StyleReader& readStyle) {
  return build(
      std::move(utf8), {},
      [&readStyle](css::DocumentOutline& outline, const css::DocumentUrls&) {
        return readStyle(outline.document);
      },
      false);
}

std::shared_ptr<HtmlDocument> HtmlDocument::build(std::string utf8, const std::string& url,
                                                  const OutlineReader& readStyle,
                                                  bool onlyWhereStyled) {
  std::shared_ptr<HtmlDocument> doc(new HtmlDocument());
  Impl& impl = *doc->impl_;
  impl.text = std::move(utf8);
  const GumboOptions options = gumboOptions(impl.arena);
  impl.output = gumbo_parse_with_options(&options, impl.text.data(), impl.text.size());
  if (impl.output == nullptr || impl.output->document == nullptr) {
    return nullptr;
  }
  // One walk finds the tables (in tree order; a template's content and what a browser reads
  // as noscript text are not among the document's elements) and whether the page may carry
  // author style at all (a style or link element, a style attribute), so that a page without
  // any costs nothing more; the style reuses what the walk found.
  css::DocumentOutline outline = css::outlineDocument(impl.output->document);
  const std::vector<const GumboNode*> tables = std::move(outline.tables);
  std::optional<std::string_view> baseHref;
  if (outline.base != nullptr) baseHref = findAttribute(outline.base, "href")->value;
  const css::DocumentUrls urls{url, documentBaseUrl(url, baseHref)};
  impl.baseUrl = urls.baseUrl;
  if (outline.mayBeStyled || !onlyWhereStyled) {
    impl.style = readStyle(outline, urls);
  }
  const css::AuthorStyle* style = impl.style.get();
  impl.tables.reserve(tables.size());
  for (const GumboNode* table : tables) {
    impl.tables.push_back(HtmlElement(table, style, &impl.lineStarts));
  }
  return doc;
}

const std::vector<HtmlElement>& HtmlDocument::tables() const noexcept { return impl_->tables; }

const css::AuthorStyle* HtmlDocument::authorStyle() const noexcept { return impl_->style.get(); }

const std::string& HtmlDocument::baseUrl() const noexcept { return impl_->baseUrl; }

HtmlElement HtmlDocument::elementById(std::string_view id) const {
  HtmlElement found;
  gumbo_tree::walk(impl_->output->document, [&](const GumboNode* child) {
    if (found || child->type != GUMBO_NODE_ELEMENT) {
      return false;
    }
    const GumboAttribute* attr = findAttribute(child, "id");
    if (attr != nullptr && id == attr->value) {
      found = HtmlElement(child, impl_->style.get(), &impl_->lineStarts);
    }
    return !found;
  });
  return found;
}

}  // namespace varnel
