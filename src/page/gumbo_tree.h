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

// The nodes below `root` in tree order, walked with a stack of its own so that a deeply
// nested page can't exhaust the call stack. `enter(child, parentState)` gives the state to
// walk the child's own nodes with, or nothing to pass over them; `leave(childState,
// parentState)` runs once they are done. The root itself is neither entered nor left.
template <typename State, typename Enter, typename Leave>
void walk(const GumboNode* root, State rootState, Enter&& enter, Leave&& leave) {
  struct Frame {
    const GumboNode* node;
    unsigned next;  // index of the next child to visit
    State state;
  };
  std::vector<Frame> stack;
  stack.push_back({root, 0, std::move(rootState)});
  while (!stack.empty()) {
    Frame& frame = stack.back();
    const GumboVector& children = childNodes(frame.node);
    if (frame.next == children.length) {
      const Frame done = std::move(frame);
      stack.pop_back();
      if (!stack.empty()) {
        leave(done.state, stack.back().state);
      }
      continue;
    }
    const GumboNode* child = childAt(children, frame.next++);
    std::optional<State> inner = enter(child, frame.state);
    if (inner) {
      stack.push_back({child, 0, std::move(*inner)});
    }
  }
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
