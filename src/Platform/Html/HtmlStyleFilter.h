// The style attribute of mail HTML, reduced to the declarations that can neither run anything
// nor load what the render does not allow. The style is read in the tokens of CSS's own
// tokenizer (CssTokens.h), so that a comment, a string, an escape or a block is what a browser
// takes it for, and every address the filter judges is one that a browser would fetch.
//
// Declarations are split at the semicolons outside every block and function. One goes when,
// its tokens decoded, in lower case and without comments and blanks, it holds @import,
// expression(, behavior, -moz-binding, image-set( (whose bare strings are addresses), a
// javascript:, vbscript: or livescript: scheme, or no colon after its first character; when one
// of its addresses (a url token, or a string right inside url( or src( ) is one that the image
// rule of HtmlUrlPolicy.h does not allow as a style image; and when it is malformed (a string
// broken by a line end, a url with a quote or an inner blank, an escape with nothing after it).
// The rest stays as written, joined by "; ", so that filtering the result again changes nothing.
#pragma once

#include <string>
#include <string_view>

namespace nova::html {

// The declarations that stay; empty when none does.
std::string filter_style(std::string_view css, bool allow_remote_content);

}  // namespace nova::html
