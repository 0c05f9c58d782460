// The text a reader sees in a node, for a plain-text version of an HTML body: white space runs
// folded into one blank (kept as written inside pre, textarea and listing), a line break at the
// start and end of every block element and for every br, a blank between table cells, nothing
// from script, style and title elements (a page's title is no part of what it reads) or comments. No blank or line break at either end.
#pragma once

#include "Platform/Html/HtmlNode.h"

#include <string>
#include <string_view>

namespace nova::html {

std::string text_of(const Node& node);

// The same text of HTML that is not parsed into a tree (too deep to be, HtmlNesting.h), read in
// one pass over its tags: the text between them with references decoded, nothing from comments
// or from the raw text of script, style, title, iframe, noembed and noframes elements, a line
// break at the tags of block elements and for every br, blanks folded as text_of folds them
// (pre and the other preformatted elements are not told apart).
std::string text_of_markup(std::string_view html);

}  // namespace nova::html
