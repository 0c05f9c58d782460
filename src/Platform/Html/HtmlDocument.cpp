#include "Platform/Html/HtmlDocument.h"

#include "Platform/Html/HtmlError.h"
#include "Platform/Html/HtmlNesting.h"
#include "Platform/Html/HtmlSelector.h"
#include "Platform/Html/HtmlSerializer.h"
#include "Platform/Html/HtmlText.h"
#include "Platform/Html/detail/DocumentTree.h"
#include "Platform/Html/detail/OutOfRangeReferences.h"
#include "Platform/Html/detail/Utf8.h"

#include <stdexcept>

namespace nova::html {

Document::Document(std::unique_ptr<DocumentTree> tree) : tree_(std::move(tree)) {}
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

namespace {

void check_utf8(std::string_view html) {
  const std::size_t invalid = detail::first_invalid_utf8(html);
  if (invalid < html.size())
    throw HtmlError(HtmlError::Kind::not_utf8, "html is not UTF-8 (byte " + std::to_string(invalid) + ")");
}

std::unique_ptr<DocumentTree> build(std::string_view html) {
  const std::optional<std::string> clamped = detail::clamp_references_beyond_unicode(html);
  return parse_with_gumbo(clamped ? *clamped : html);
}

}  // namespace

Document Document::parse(std::string_view html) {
  check_utf8(html);
  return Document(build(html));
}

Document Document::parse(std::string_view html, std::size_t max_depth) {
  check_utf8(html);
  const std::size_t depth = nesting_depth(html, max_depth);
  if (depth == unbuildable_nesting)
    throw HtmlError(HtmlError::Kind::too_deep, "html holds markup that gumbo cannot build");
  if (depth > max_depth)
    throw HtmlError(HtmlError::Kind::too_deep, "html nests elements more than " + std::to_string(max_depth) + " deep");
  return Document(build(html));
}

Document Document::empty() { return Document(std::make_unique<DocumentTree>()); }

Node& Document::root() { return *tree_->root; }
const Node& Document::root() const { return *tree_->root; }
const std::optional<std::string>& Document::doctype() const { return tree_->doctype; }

namespace {

Node* child_element(Node* parent, std::string_view name) {
  if (!parent) return nullptr;
  for (Node* child : parent->children())
    if (child->is_html(name)) return child;
  return nullptr;
}

}  // namespace

Node* Document::head() { return child_element(child_element(&root(), "html"), "head"); }
Node* Document::body() { return child_element(child_element(&root(), "html"), "body"); }

void Document::remove(Node& node) {
  if (!tree_->owns(node)) throw std::invalid_argument("the node belongs to another document");
  if (&node == tree_->root) throw std::invalid_argument("the document node cannot be removed");
  const Node* top = &node;
  while (top->parent()) top = top->parent();
  if (top != tree_->root) throw std::invalid_argument("the node was taken out of its document already");
  DocumentTree::detach(node);
}

bool Document::remove_head() {
  Node* found = head();
  if (!found) return false;
  DocumentTree::detach(*found);
  return true;
}

Node& Document::append_child(Node& parent, const Node& subtree) {
  if (!tree_->owns(parent)) throw std::invalid_argument("the parent belongs to another document");
  if (parent.kind() != NodeKind::element && parent.kind() != NodeKind::document)
    throw std::invalid_argument("only elements and the document node have children");
  if (subtree.kind() == NodeKind::document) throw std::invalid_argument("a document node cannot be a child");
  for (const Node* above = &parent; above; above = above->parent())
    if (above == &subtree) throw std::invalid_argument("a node cannot be appended below itself");
  return *tree_->copy_subtree(subtree, &parent);
}

Node* Document::select_first(std::string_view selector) {
  return nova::html::select_first(root(), Selector::parse(selector));
}

std::vector<Node*> Document::select(std::string_view selector) {
  return nova::html::select(root(), Selector::parse(selector));
}

std::string Document::serialize() const {
  std::string out;
  if (tree_->doctype) out = "<!DOCTYPE " + *tree_->doctype + ">";
  return out + outer_html(root());
}

std::string Document::text() const { return text_of(root()); }

}  // namespace nova::html
