// Character references decoded the way a lenient reader might decode them, for judging what a
// value could mean (never for the value that is kept).
#pragma once

#include <string>
#include <string_view>

namespace nova::html::detail {

// Numeric references (decimal and hexadecimal, with or without the closing semicolon) and the
// named ones that spell URL punctuation and blanks: &colon; &tab; &newline; &sol; &lpar; &rpar;
// &period; &lowbar; (without ASCII case).
std::string decode_character_references(std::string_view text);

// Appends a code point as UTF-8 (U+FFFD for surrogates, zero and values past U+10FFFF).
void append_utf8(std::string& out, unsigned long code_point);

}  // namespace nova::html::detail
