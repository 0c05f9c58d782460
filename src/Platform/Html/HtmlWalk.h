// Visits a tree in document order with a stack of its own, so that however deep the nesting,
// the walk never runs out of call stack.
//
//   walk(root, [](const Node& node) { ...; return true; },   // false: skip the node's children
//              [](const Node& node) { ... });                 // after the node (and its children)
#pragma once

#include "Platform/Html/HtmlNode.h"

#include <cstddef>
#include <vector>

namespace nova::html {

// N is Node or const Node.
template <class N, class Enter, class Leave>
void walk(N& root, Enter&& enter, Leave&& leave) {
  struct Frame {
    N* node;
    std::size_t next_child;
  };
  if (!enter(root)) {
    leave(root);
    return;
  }
  std::vector<Frame> stack{{&root, 0}};
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next_child < top.node->children().size()) {
      N* child = top.node->children()[top.next_child++];
      if (enter(*child)) {
        stack.push_back({child, 0});
      } else {
        leave(*child);
      }
    } else {
      leave(*top.node);
      stack.pop_back();
    }
  }
}

}  // namespace nova::html
