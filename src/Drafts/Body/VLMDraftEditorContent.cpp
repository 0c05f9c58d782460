/*
 * Reduces stored HTML to the markup inside the editor or, failing that, inside the body. of_html
 * parses the text and asks of_page first, which tells a page without an editor (nullopt) apart
 * from an editor that is empty (an empty string). Content taken from a parsed document is
 * serialized anew, so it need not match the input byte for byte.
 */
#include "Drafts/Body/VLMDraftEditorContent.h"

#include "Platform/Html/HtmlError.h"
#include "Platform/Html/HtmlSerializer.h"

#include <sstream>

namespace {

constexpr std::string_view editor_name = "vlm_editor";

bool has_class(const nova::html::Node& element, std::string_view name) {
  // Splits at white space and compares whole names, so "vlm_editor_old" does not count.
  std::istringstream classes(element.attribute("class").value_or(""));
  for (std::string one; classes >> one;)
    if (one == name) return true;
  return false;
}

bool is_editor_root(const nova::html::Node& node) {
  return node.is_element() && node.attribute("id").value_or("") == editor_name && has_class(node, editor_name);
}

std::string inner_html(const nova::html::Node& node) {
  std::string out;
  for (const nova::html::Node* child : node.children()) out += nova::html::outer_html(*child);
  return out;
}

}  // namespace

namespace vlm_draft_editor_content {

std::optional<std::string> of_page(nova::html::Document& document) {
  const nova::html::Node* body = document.body();
  if (!body) return std::nullopt;
  // Only direct children of the body are tried, so an editor root nested deeper is not taken for
  // the page's own.
  for (const nova::html::Node* child : body->children())
    if (is_editor_root(*child)) return inner_html(*child);
  return std::nullopt;
}

std::string of_html(std::string_view html) {
  std::optional<nova::html::Document> document;
  try {
    document.emplace(nova::html::Document::parse(html));
  } catch (const nova::html::HtmlError&) {
    return std::string(html);
  }
  if (std::optional<std::string> content = of_page(*document)) return *content;
  const nova::html::Node* body = document->body();
  return body ? inner_html(*body) : std::string();
}

}  // namespace vlm_draft_editor_content
