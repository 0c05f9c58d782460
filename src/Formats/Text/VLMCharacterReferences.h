// HTML character references in plain text (Gmail writes its snippets with them): "&amp;",
// "&#39;", "&#x2019;" and the other named references of HTML 4 (with "&apos;") become their
// characters. A reference that names nothing stays as written; a number that is no character
// (0, a surrogate, beyond U+10FFFF) becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

std::string vlm_unescape_character_references(std::string_view text);
