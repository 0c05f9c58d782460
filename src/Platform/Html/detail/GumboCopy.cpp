// gumbo's tree into ours. Two things of gumbo's are avoided on purpose: its error list (each
// error keeps a copy of the stack of open elements, so a deeply nested page costs memory that
// grows with the square of its depth) and gumbo_destroy_output, which frees the tree by
// recursion. Every block gumbo allocates is kept in a list of our own instead, and the whole
// list is freed once the tree has been copied.
#include "Platform/Html/detail/AsciiCase.h"
#include "Platform/Html/detail/DocumentTree.h"

#include <gumbo.h>

#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

namespace nova::html {

namespace {

// The blocks gumbo holds, linked through a header in front of each.
class BlockList {
 public:
  BlockList() { head_.previous = head_.next = &head_; }
  BlockList(const BlockList&) = delete;
  BlockList& operator=(const BlockList&) = delete;
  ~BlockList() {
    for (Header* block = head_.next; block != &head_;) {
      Header* next = block->next;
      std::free(block);
      block = next;
    }
  }

  static void* allocate(void* list, std::size_t size) {
    auto* self = static_cast<BlockList*>(list);
    auto* block = static_cast<Header*>(std::malloc(sizeof(Header) + size));
    if (!block) std::abort();  // gumbo has no way to take a failed allocation
    block->previous = &self->head_;
    block->next = self->head_.next;
    self->head_.next->previous = block;
    self->head_.next = block;
    return block + 1;
  }
  static void release(void* /*list*/, void* pointer) {
    if (!pointer) return;
    Header* block = static_cast<Header*>(pointer) - 1;
    block->previous->next = block->next;
    block->next->previous = block->previous;
    std::free(block);
  }

 private:
  struct alignas(std::max_align_t) Header {
    Header* previous;
    Header* next;
  };
  Header head_;
};

Namespace namespace_of(GumboNamespaceEnum name_space) {
  switch (name_space) {
    case GUMBO_NAMESPACE_SVG: return Namespace::svg;
    case GUMBO_NAMESPACE_MATHML: return Namespace::mathml;
    case GUMBO_NAMESPACE_HTML: break;
  }
  return Namespace::html;
}

std::string element_name(const GumboElement& element) {
  std::string name;
  if (element.tag != GUMBO_TAG_UNKNOWN) {
    name = gumbo_normalized_tagname(element.tag);
  } else {
    GumboStringPiece written = element.original_tag;
    gumbo_tag_from_original_text(&written);
    name = detail::ascii_lower(std::string_view(written.data ? written.data : "", written.length));
    if (name.empty()) name = "unknown";
  }
  if (element.tag_namespace == GUMBO_NAMESPACE_SVG) {
    const GumboStringPiece lower{name.data(), name.size()};
    if (const char* svg_name = gumbo_normalize_svg_tagname(&lower)) name = svg_name;
  }
  return name;
}

std::string attribute_name(const GumboAttribute& attribute) {
  std::string name = attribute.name;
  switch (attribute.attr_namespace) {
    case GUMBO_ATTR_NAMESPACE_XLINK: return "xlink:" + name;
    case GUMBO_ATTR_NAMESPACE_XML: return "xml:" + name;
    case GUMBO_ATTR_NAMESPACE_XMLNS: return name == "xmlns" ? name : "xmlns:" + name;
    case GUMBO_ATTR_NAMESPACE_NONE: break;
  }
  return name;
}

const GumboVector& children_of(const GumboNode& node) {
  return node.type == GUMBO_NODE_DOCUMENT ? node.v.document.children : node.v.element.children;
}

// The copy of one gumbo node (not its children) under `parent`.
Node* copy_node(DocumentTree& tree, const GumboNode& source, Node* parent) {
  switch (source.type) {
    case GUMBO_NODE_DOCUMENT:
      return tree.root;
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE: {
      const GumboElement& element = source.v.element;
      Node* node = tree.add(NodeKind::element, parent);
      DocumentTree::set_name(*node, element_name(element), namespace_of(element.tag_namespace));
      for (unsigned int i = 0; i < element.attributes.length; ++i) {
        const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
        DocumentTree::add_attribute(*node, attribute_name(*attribute), attribute->value ? attribute->value : "");
      }
      return node;
    }
    case GUMBO_NODE_COMMENT: {
      Node* node = tree.add(NodeKind::comment, parent);
      DocumentTree::set_data(*node, source.v.text.text ? source.v.text.text : "");
      return node;
    }
    case GUMBO_NODE_TEXT:
    case GUMBO_NODE_CDATA:
    case GUMBO_NODE_WHITESPACE: {
      Node* node = tree.add(NodeKind::text, parent);
      DocumentTree::set_data(*node, source.v.text.text ? source.v.text.text : "");
      return node;
    }
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<DocumentTree> parse_with_gumbo(std::string_view html) {
  BlockList blocks;
  GumboOptions options = kGumboDefaultOptions;
  options.allocator = &BlockList::allocate;
  options.deallocator = &BlockList::release;
  options.userdata = &blocks;
  options.max_errors = 0;
  GumboOutput* output = gumbo_parse_with_options(&options, html.data(), html.size());

  auto tree = std::make_unique<DocumentTree>();
  const GumboDocument& document = output->document->v.document;
  if (document.has_doctype) tree->doctype = document.name ? document.name : "";

  // Depth first, children pushed last to first so that each parent's are copied in order.
  std::vector<std::pair<const GumboNode*, Node*>> stack{{output->document, nullptr}};
  while (!stack.empty()) {
    auto [source, parent] = stack.back();
    stack.pop_back();
    Node* node = copy_node(*tree, *source, parent);
    if (source->type != GUMBO_NODE_DOCUMENT && source->type != GUMBO_NODE_ELEMENT &&
        source->type != GUMBO_NODE_TEMPLATE)
      continue;
    const GumboVector& children = children_of(*source);
    for (unsigned int i = children.length; i > 0; --i)
      stack.emplace_back(static_cast<const GumboNode*>(children.data[i - 1]), node);
  }
  return tree;
}

}  // namespace nova::html
