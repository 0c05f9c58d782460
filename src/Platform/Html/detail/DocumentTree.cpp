#include "Platform/Html/detail/DocumentTree.h"

#include <utility>

namespace nova::html {

Node* DocumentTree::copy_subtree(const Node& source, Node* parent) {
  // Depth first, children pushed last to first so that each parent's are copied in order.
  Node* top = nullptr;
  std::vector<std::pair<const Node*, Node*>> stack{{&source, parent}};
  while (!stack.empty()) {
    auto [from, to_parent] = stack.back();
    stack.pop_back();
    Node* copy = add(from->kind_, to_parent);
    copy->name_ = from->name_;
    copy->namespace_ = from->namespace_;
    copy->data_ = from->data_;
    copy->attributes_ = from->attributes_;
    if (!top) top = copy;
    for (std::size_t i = from->children_.size(); i > 0; --i) stack.emplace_back(from->children_[i - 1], copy);
  }
  return top;
}

}  // namespace nova::html
