// Text made safe to stand anywhere in a page, as text or inside a quoted attribute value.
#pragma once

#include <string>
#include <string_view>

namespace nova::html {

// The text with &, <, >, " and ' written as character references, and every byte that is not
// part of a well-formed UTF-8 character replaced by U+FFFD, so that the result is UTF-8 whatever
// the input was.
std::string escape_html(std::string_view text);

}  // namespace nova::html
