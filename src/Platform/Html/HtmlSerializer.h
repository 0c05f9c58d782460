// HTML text of a node and everything below it, by HTML5's serialisation rules: text and
// attribute values escaped (&, <, >, the no-break space, and " in values), the contents of
// script, style and the other raw-text elements written as they are, void elements (img, br …)
// without an end tag. Parsing the text again gives the same tree.
#pragma once

#include "Platform/Html/HtmlNode.h"

#include <string>

namespace nova::html {

// The node with its own tags; for the document node its children (Document::serialize puts the
// doctype in front).
std::string outer_html(const Node& node);

}  // namespace nova::html
