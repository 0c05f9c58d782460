// Whether a node is an HTML element of one of a list of names.
#pragma once

#include "Platform/Html/HtmlNode.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace nova::html::detail {

template <class Names>
bool is_html_one_of(const Node& node, const Names& names) {
  return node.is_element() && node.name_space() == Namespace::html &&
         std::find(std::begin(names), std::end(names), node.name()) != std::end(names);
}

}  // namespace nova::html::detail
