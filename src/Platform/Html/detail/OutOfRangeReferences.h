// Numeric character references past U+10FFFF, made readable to gumbo. The HTML standard reads
// every such reference as U+FFFD; gumbo adds up the digits in an int, so that a long number
// wraps around and comes out as a stray byte (not UTF-8) or as some other character.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nova::html::detail {

// The text with the digits of every numeric reference beyond Unicode ("&#11111111111;",
// "&#x110000") replaced by those of U+110000, which gumbo reads as U+FFFD; nothing when the
// text holds no such reference. Digits outside references (in comments, scripts, attribute
// names) are changed alike: the parser drops or never decodes them.
std::optional<std::string> clamp_references_beyond_unicode(std::string_view html);

}  // namespace nova::html::detail
