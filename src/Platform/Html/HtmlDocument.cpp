#include "Platform/Html/HtmlDocument.h"

#include "Platform/Html/HtmlError.h"
#include "Platform/Html/HtmlSelector.h"
#include "Platform/Html/HtmlSerializer.h"
#include "Platform/Html/HtmlText.h"
#include "Platform/Html/detail/DocumentTree.h"

#include <cstdint>

namespace nova::html {

namespace {

// The offset of the first byte that does not belong to a well-formed UTF-8 character (overlong
// forms, surrogates and code points above U+10FFFF are ill-formed); the size when there is none.
std::size_t first_invalid_utf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size) {
    const std::uint8_t lead = bytes[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return i;
    }
    if (size - i < length) return i;
    if (bytes[i + 1] < low || bytes[i + 1] > high) return i;
    for (std::size_t k = 2; k < length; ++k)
      if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF) return i;
    i += length;
  }
  return size;
}

}  // namespace

Document::Document(std::unique_ptr<DocumentTree> tree) : tree_(std::move(tree)) {}
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

Document Document::parse(std::string_view html) {
  const std::size_t invalid = first_invalid_utf8(html);
  if (invalid < html.size())
    throw HtmlError(HtmlError::Kind::not_utf8, "html is not UTF-8 (byte " + std::to_string(invalid) + ")");
  return Document(parse_with_gumbo(html));
}

Node& Document::root() { return *tree_->root; }
const Node& Document::root() const { return *tree_->root; }
const std::optional<std::string>& Document::doctype() const { return tree_->doctype; }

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
