// The style attribute of mail HTML, reduced to the declarations that can neither run anything
// nor load what the render does not allow. A declaration goes when, once its comments are
// removed, its CSS escapes decoded, its letters in lower case and its blanks removed, it holds
// @import, expression(, behavior, -moz-binding, image-set( (whose bare strings are addresses),
// a javascript:, vbscript: or livescript: scheme, or a url() that the image rule of
// HtmlUrlPolicy.h does not allow as a style image; and when it is malformed (no colon, a string
// broken by a line end, an escape with nothing after it). The rest stays as written, joined by
// "; ", so that filtering the result again changes nothing.
#pragma once

#include <string>
#include <string_view>

namespace nova::html {

// The declarations that stay; empty when none does.
std::string filter_style(std::string_view css, bool allow_remote_content);

}  // namespace nova::html
