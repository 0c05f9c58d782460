// The sanitizer's tables: what becomes of each element and each attribute.
#pragma once

#include "Platform/Html/HtmlNode.h"

#include <string_view>

namespace nova::html::detail {

enum class ElementRule {
  keep,    // written with its allowed attributes
  unwrap,  // left out, its content kept
  drop,    // left out with its content
};

// Elements outside the HTML namespace are dropped; HTML elements that no table names are
// unwrapped.
ElementRule element_rule(const Node& element);

enum class AttributeRule {
  plain,      // kept as written
  link,       // a URL judged as a link
  image,      // a URL judged as an image
  style,      // filtered declarations
  name,       // kept unless its value begins with a reserved prefix (id, a name)
  class_list, // class names that begin with a reserved prefix go
  data,       // a data- attribute, kept unless is_refused_data_attribute
  drop,
};

// The rule of an attribute of an element that is kept.
AttributeRule attribute_rule(std::string_view element, std::string_view attribute);

// A value, class name or data- name that begins with a prefix reserved for our pages.
bool is_reserved_name(std::string_view value);
// A data- attribute whose name is reserved or holds characters other than letters, digits, "-",
// "_" and ".".
bool is_refused_data_attribute(std::string_view attribute);

}  // namespace nova::html::detail
