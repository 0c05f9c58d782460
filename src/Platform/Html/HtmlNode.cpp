/*
 * Finds attributes by a linear search without ASCII case, where the first match wins for both
 * reading and writing.
 */
#include "Platform/Html/HtmlNode.h"

#include "Platform/Html/detail/AsciiCase.h"

namespace nova::html {

// The value comes back as a copy, so a later set_attribute does not change it.
std::optional<std::string> Node::attribute(std::string_view name) const {
  for (const Attribute& attribute : attributes_)
    if (detail::equal_ignoring_ascii_case(attribute.name, name)) return attribute.value;
  return std::nullopt;
}

void Node::set_attribute(std::string_view name, std::string value) {
  for (Attribute& attribute : attributes_) {
    if (detail::equal_ignoring_ascii_case(attribute.name, name)) {
      attribute.value = std::move(value);
      return;
    }
  }
  // HTML's attribute names are lower case; SVG's keep their case ("viewBox").
  attributes_.push_back({namespace_ == Namespace::html ? detail::ascii_lower(name) : std::string(name), std::move(value)});
}

}  // namespace nova::html
