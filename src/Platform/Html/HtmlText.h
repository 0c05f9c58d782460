// The text a reader sees in a node, for a plain-text version of an HTML body: white space runs
// folded into one blank (kept as written inside pre, textarea and listing), a line break at the
// start and end of every block element and for every br, a blank between table cells, nothing
// from script, style and title elements (a page's title is no part of what it reads) or comments. No blank or line break at either end.
#pragma once

#include "Platform/Html/HtmlNode.h"

#include <string>

namespace nova::html {

std::string text_of(const Node& node);

}  // namespace nova::html
