// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the document handles and the rendered-text engine share of gumbo's tree: node tests
// and the one walk over it. Private to the parser.

#include <gumbo.h>

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "infra/text.h"

namespace varnel::gumbo_tree {

inline bool isElement(const GumboNode* node) {
  return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE;
}

inline bool isText(const GumboNode* node) {
  return node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE ||
         node->type == GUMBO_NODE_CDATA;
}

inline bool isHtml(const GumboNode* node, GumboTag tag) {
  return isElement(node) && node->v.element.tag == tag &&
         node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML;
}

inline const GumboVector& childNodes(const GumboNode* node) {
  return node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
}

inline const GumboNode* childAt(const GumboVector& children, unsigned index) {
  return static_cast<const GumboNode*>(children.data[index]);
}

// Whether a NUL-terminated attribute name is `name`, ignoring ASCII case as gumbo's own
// lookup does.
inline bool attributeNameIs(const char* attributeName, std::string_view name) {
  for (const char c : name) {
    if (asciiLower(*attributeName) != asciiLower(c)) {
      return false;
    }
    ++attributeName;
  }
  return *attributeName == '\0';
}

// Nearly every element is asked whether it has an attribute that it lacks ("hidden"): the
// names are compared here, without a string function called for each attribute.
inline const GumboAttribute* findAttribute(const GumboNode* node, std::string_view name) {
  const GumboVector& attributes = node->v.element.attributes;
  for (unsigned i = 0; i < attributes.length; ++i) {
    const auto* attribute = static_cast<const GumboAttribute*>(attributes.data[i]);
    if (attributeNameIs(attribute->name, name)) {
      return attribute;
    }
  }
  return nullptr;
}

inline bool hasAttribute(const GumboNode* node, std::string_view name) {
  return findAttribute(node, name) != nullptr;
}

inline bool attributeIs(const GumboNode* node, std::string_view name, std::string_view value) {
  const GumboAttribute* attr = findAttribute(node, name);
  return attr != nullptr && equalsIgnoringAsciiCase(attr->value, value);
}

// The nodes below `root` in tree order, from `from` (a node below `root`, or `root` itself
// for all of them) to the end, walked with a stack of its own so that a deeply nested page
// can't exhaust the call stack. Of the nodes before `from`, only its ancestors are entered,
// and their children before it are passed over. `enter(child, parentState)` gives the state
// to walk the child's own nodes with, or nothing to pass over them; `leave(childState,
// parentState)` runs once they are done. The root itself is neither entered nor left. The
// walk ends as soon as `stop()` is true after an enter or a leave; what is open then is not
// left.
template <typename State, typename Enter, typename Leave, typename Stop>
void walkFrom(const GumboNode* root, const GumboNode* from, State rootState, Enter&& enter,
              Leave&& leave, Stop&& stop) {
  struct Frame {
    const GumboNode* node;
    unsigned next;  // index of the next child to visit
    State state;
  };
  std::vector<const GumboNode*> path;  // from `from` up to a child of the root
  for (const GumboNode* node = from; node != root; node = node->parent) {
    path.push_back(node);
  }
  const auto firstChild = [&path]() -> unsigned {
    return path.empty() ? 0 : static_cast<unsigned>(path.back()->index_within_parent);
  };
  std::vector<Frame> stack;
  stack.push_back({root, firstChild(), std::move(rootState)});
  while (!stack.empty()) {
    Frame& frame = stack.back();
    const GumboVector& children = childNodes(frame.node);
    if (frame.next >= children.length) {
      const Frame done = std::move(frame);
      stack.pop_back();
      if (!stack.empty()) {
        leave(done.state, stack.back().state);
        if (stop()) return;
      }
      continue;
    }
    const GumboNode* child = childAt(children, frame.next++);
    std::optional<State> inner = enter(child, frame.state);
    if (inner) {
      unsigned first = 0;
      if (!path.empty() && child == path.back()) {
        path.pop_back();
        first = firstChild();
      }
      stack.push_back({child, first, std::move(*inner)});
    }
    if (stop()) return;
  }
}

// The whole walk below `root`, to the end.
template <typename State, typename Enter, typename Leave>
void walk(const GumboNode* root, State rootState, Enter&& enter, Leave&& leave) {
  walkFrom(root, root, std::move(rootState), std::forward<Enter>(enter), std::forward<Leave>(leave),
           [] { return false; });
}

// The same walk for visitors that keep no state per level: `enter(child)` says whether to
// walk the child's own nodes.
template <typename Enter>
void walk(const GumboNode* root, Enter&& enter) {
  struct None {};
  walk(
      root, None{},
      [&enter](const GumboNode* child, None) -> std::optional<None> {
        return enter(child) ? std::optional<None>(None{}) : std::nullopt;
      },
      [](None, None) {});
}

}  // namespace varnel::gumbo_tree
