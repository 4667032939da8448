// SPDX-License-Identifier: GPL-3.0-or-later
#include "page/html_document.h"

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "page/css/document_style.h"
#include "page/gumbo_tree.h"
#include "page/inner_text.h"

namespace varnel {

using namespace gumbo_tree;

namespace {

// Where one document's tree lives. Gumbo makes a large page's tree of hundreds of thousands
// of small blocks (nodes, vectors, strings, the tokenizer's buffers); from the heap each one
// costs an allocation, and the tree's teardown a walk over every node and as many frees.
// Here the small blocks come from large chunks, a freed one goes on a list of its size for
// the next block of that size, and the whole tree goes with the chunks at once. A tree is
// mostly blocks of a few dozen bytes: a small block carries no header; where each block
// starts is one bit a word of its chunk, and its size runs to the next start.
class TreeArena {
 public:
  TreeArena() = default;
  TreeArena(const TreeArena&) = delete;
  TreeArena& operator=(const TreeArena&) = delete;
  ~TreeArena() {
    for (const Chunk& chunk : chunks_) std::free(chunk.base);
    while (large_ != nullptr) {
      Large* next = large_->next;
      std::free(large_);
      large_ = next;
    }
  }

  static void* allocate(void* arena, std::size_t size) {
    return static_cast<TreeArena*>(arena)->allocate(size);
  }
  static void release(void* arena, void* block) {
    if (block != nullptr) static_cast<TreeArena*>(arena)->release(block);
  }

 private:
  // What gumbo keeps in its blocks (pointers, sizes, ints, characters) needs no more.
  static constexpr std::size_t kAlign = alignof(void*);
  static_assert(alignof(GumboNode) <= kAlign && alignof(GumboOutput) <= kAlign &&
                alignof(GumboAttribute) <= kAlign && alignof(std::size_t) <= kAlign);
#ifdef VARNEL_SANITIZED
  // Every block from the heap, one by one, where the sanitizer watches its bounds and life.
  static constexpr std::size_t kLargest = 0;
#else
  static constexpr std::size_t kLargest = 1024;  // bigger blocks come from the heap
#endif
  static constexpr std::size_t kChunk = 1u << 20;
  static constexpr std::size_t kWords = kChunk / kAlign / 64;

  struct Chunk {
    char* base;
    std::size_t used;                         // bytes handed out from its start
    std::unique_ptr<std::uint64_t[]> starts;  // a bit for each word: a block starts there
  };
  // In front of a large block: the list the arena frees them from.
  struct alignas(std::max_align_t) Large {
    Large* prev;
    Large* next;
  };

  void* allocate(std::size_t size) {
    // Never 0: a free block holds the link to the next free one.
    const std::size_t rounded = size == 0 ? kAlign : (size + kAlign - 1) / kAlign * kAlign;
    if (rounded > kLargest) {
      void* raw = std::malloc(sizeof(Large) + size);
      if (raw == nullptr) return nullptr;
      auto* large = static_cast<Large*>(raw);
      large->prev = nullptr;
      large->next = large_;
      if (large_ != nullptr) large_->prev = large;
      large_ = large;
      return large + 1;
    }
    const std::size_t cls = rounded / kAlign;
    if (void* block = free_[cls]) {
      free_[cls] = *static_cast<void**>(block);
      return block;
    }
    if (current_ == nullptr || kChunk - current_->used < rounded) {
      if (!addChunk()) return nullptr;
    }
    Chunk& chunk = *current_;
    const std::size_t word = chunk.used / kAlign;
    chunk.starts[word / 64] |= std::uint64_t{1} << (word % 64);
    void* block = chunk.base + chunk.used;
    chunk.used += rounded;
    return block;
  }

  bool addChunk() {
    Chunk chunk{static_cast<char*>(std::malloc(kChunk)), 0, nullptr};
    if (chunk.base == nullptr) return false;
    chunk.starts.reset(new (std::nothrow) std::uint64_t[kWords]());
    if (!chunk.starts) {
      std::free(chunk.base);
      return false;
    }
    // Kept in address order, for release() to find a block's chunk.
    const auto at =
        std::upper_bound(chunks_.begin(), chunks_.end(), chunk.base,
                         [](const char* base, const Chunk& other) { return base < other.base; });
    // The insertion may move the others: only the new one is handed out from again.
    current_ = &*chunks_.insert(at, std::move(chunk));
    return true;
  }

  Chunk* chunkOf(const char* block) {
    const auto after =
        std::upper_bound(chunks_.begin(), chunks_.end(), block,
                         [](const char* at, const Chunk& chunk) { return at < chunk.base; });
    if (after == chunks_.begin()) return nullptr;
    Chunk& chunk = *(after - 1);
    return block < chunk.base + chunk.used ? &chunk : nullptr;
  }

  // The block's size: up to the next block's start, or to the end of what its chunk handed out.
  static std::size_t sizeOf(const Chunk& chunk, const char* block) {
    const std::size_t first = static_cast<std::size_t>(block - chunk.base) / kAlign + 1;
    const std::size_t end = chunk.used / kAlign;
    std::size_t next = first;
    while (next < end) {
      const std::uint64_t bits = chunk.starts[next / 64] >> (next % 64);
      if (bits != 0) {
        next += static_cast<std::size_t>(std::countr_zero(bits));
        break;
      }
      next += 64 - next % 64;
    }
    return (std::min(next, end) - (first - 1)) * kAlign;
  }

  void release(void* block) {
    const Chunk* chunk = chunkOf(static_cast<const char*>(block));
    if (chunk == nullptr) {
      Large* large = static_cast<Large*>(block) - 1;
      (large->prev != nullptr ? large->prev->next : large_) = large->next;
      if (large->next != nullptr) large->next->prev = large->prev;
      std::free(large);
      return;
    }
    const std::size_t cls = sizeOf(*chunk, static_cast<const char*>(block)) / kAlign;
    *static_cast<void**>(block) = free_[cls];
    free_[cls] = block;
  }

  std::vector<Chunk> chunks_;
  Chunk* current_ = nullptr;
  std::array<void*, kLargest / kAlign + 1> free_{};
  Large* large_ = nullptr;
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
  return node_ == nullptr ? std::string() : innerTextOf(node_, style_);
}

HtmlRow::HtmlRow(const HtmlElement& row) : cells_(row.cells()), rendering_(row.node_, row.style_) {}

std::string HtmlRow::cellText(std::size_t cell) const {
  return rendering_.innerTextOf(cells_.at(cell).node_);
}

struct HtmlDocument::Impl {
  std::string text;  // gumbo's tree points into it
  TreeArena arena;   // and lives in it: it goes with the arena, not node by node
  GumboOutput* output = nullptr;
  std::vector<HtmlElement> tables;
  std::unique_ptr<css::AuthorStyle> style;  // reads the tree: goes first
};

HtmlDocument::HtmlDocument() : impl_(std::make_unique<Impl>()) {}

HtmlDocument::~HtmlDocument() = default;

std::shared_ptr<HtmlDocument> HtmlDocument::parse(std::string utf8,
                                                  const css::SheetLoader& loader) {
  return build(
      std::move(utf8),
      [&loader](css::DocumentOutline& outline) {
        return css::readDocumentStyle(std::move(outline), loader);
      },
      true);
}

std::shared_ptr<HtmlDocument> HtmlDocument::parse(std::string utf8, const StyleReader& readStyle) {
  return build(
      std::move(utf8),
      [&readStyle](css::DocumentOutline& outline) { return readStyle(outline.document); }, false);
}

std::shared_ptr<HtmlDocument> HtmlDocument::build(std::string utf8, const OutlineReader& readStyle,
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
  if (outline.mayBeStyled || !onlyWhereStyled) {
    impl.style = readStyle(outline);
  }
  const css::AuthorStyle* style = impl.style.get();
  impl.tables.reserve(tables.size());
  for (const GumboNode* table : tables) {
    impl.tables.push_back(HtmlElement(table, style));
  }
  return doc;
}

const std::vector<HtmlElement>& HtmlDocument::tables() const noexcept { return impl_->tables; }

const css::AuthorStyle* HtmlDocument::authorStyle() const noexcept { return impl_->style.get(); }

HtmlElement HtmlDocument::elementById(std::string_view id) const {
  HtmlElement found;
  gumbo_tree::walk(impl_->output->document, [&](const GumboNode* child) {
    if (found || child->type != GUMBO_NODE_ELEMENT) {
      return false;
    }
    const GumboAttribute* attr = findAttribute(child, "id");
    if (attr != nullptr && id == attr->value) {
      found = HtmlElement(child, impl_->style.get());
    }
    return !found;
  });
  return found;
}

}  // namespace varnel
