// The storage of a document's nodes: every node is owned here, in one flat list, so that
// dropping a deep tree never recurses.
#pragma once

#include "Platform/Html/HtmlNode.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nova::html {

struct DocumentTree {
  std::vector<std::unique_ptr<Node>> nodes;
  Node* root = nullptr;
  std::optional<std::string> doctype;

  DocumentTree() { root = add(NodeKind::document, nullptr); }

  // A new node, appended to the children of `parent` (when given).
  Node* add(NodeKind kind, Node* parent) {
    nodes.push_back(std::unique_ptr<Node>(new Node(kind, parent, this)));
    Node* node = nodes.back().get();
    if (parent) parent->children_.push_back(node);
    return node;
  }
  static void set_name(Node& node, std::string name, Namespace name_space) {
    node.name_ = std::move(name);
    node.namespace_ = name_space;
  }
  static void set_data(Node& node, std::string data) { node.data_ = std::move(data); }
  static void add_attribute(Node& node, std::string name, std::string value) {
    node.attributes_.push_back({std::move(name), std::move(value)});
  }

  bool owns(const Node& node) const { return node.tree_ == this; }
  // Takes the node out of its parent's children; it stays owned here.
  static void detach(Node& node) {
    if (!node.parent_) return;
    auto& siblings = node.parent_->children_;
    for (auto it = siblings.begin(); it != siblings.end(); ++it) {
      if (*it == &node) {
        siblings.erase(it);
        break;
      }
    }
    node.parent_ = nullptr;
  }
  // A copy of `source` and everything below it (from any document) as the last child of `parent`.
  Node* copy_subtree(const Node& source, Node* parent);
};

// Parses UTF-8 text with gumbo and copies its tree.
std::unique_ptr<DocumentTree> parse_with_gumbo(std::string_view html);

}  // namespace nova::html
