// One node of a parsed HTML document: the document itself, an element, a text or a comment.
// Nodes belong to their Document and live as long as it does; they are used from one thread at
// a time.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nova::html {

struct DocumentTree;

enum class NodeKind { document, element, text, comment };
enum class Namespace { html, svg, mathml };

struct Attribute {
  std::string name;  // as written out: lower case, SVG's mixed case, "xlink:href" and the like
  std::string value;
};

class Node {
 public:
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  NodeKind kind() const { return kind_; }
  bool is_element() const { return kind_ == NodeKind::element; }
  // An element's tag name as written out: lower case, SVG elements as SVG spells them
  // ("foreignObject"). Empty for other nodes.
  const std::string& name() const { return name_; }
  Namespace name_space() const { return namespace_; }
  // True for an HTML element of that (lower-case) name.
  bool is_html(std::string_view name) const {
    return kind_ == NodeKind::element && namespace_ == Namespace::html && name_ == name;
  }
  // The character data of a text or comment node, entities decoded.
  const std::string& data() const { return data_; }

  // The parent; nothing for the document node and for a node taken out of its document.
  Node* parent() const { return parent_; }
  const std::vector<Node*>& children() const { return children_; }

  const std::vector<Attribute>& attributes() const { return attributes_; }
  // The attribute's value, its name compared without ASCII case; nothing when it is absent.
  std::optional<std::string> attribute(std::string_view name) const;
  // Replaces the attribute's value, or adds the attribute after the others (its name in lower
  // case on an HTML element).
  void set_attribute(std::string_view name, std::string value);

 private:
  friend struct DocumentTree;
  Node(NodeKind kind, Node* parent, const DocumentTree* tree) : kind_(kind), parent_(parent), tree_(tree) {}

  NodeKind kind_;
  Namespace namespace_ = Namespace::html;
  std::string name_;
  std::string data_;
  Node* parent_ = nullptr;
  const DocumentTree* tree_;  // the document the node belongs to
  std::vector<Node*> children_;
  std::vector<Attribute> attributes_;
};

}  // namespace nova::html
