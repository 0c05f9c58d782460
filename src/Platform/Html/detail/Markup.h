// What the serialiser and the sanitizer share: the element lists of HTML's serialisation rules
// and the escaping of text and attribute values.
#pragma once

#include "Platform/Html/HtmlNode.h"
#include "Platform/Html/detail/NodeNames.h"
#include "Platform/Html/detail/Utf8.h"

#include <string>
#include <string_view>

namespace nova::html::detail {

// Elements written without an end tag (and that never have children).
inline constexpr std::string_view void_elements[] = {
    "area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr",
    "img", "input", "keygen", "link", "meta", "param", "source", "track", "wbr"};

// Elements whose text is written as it is, unescaped.
inline constexpr std::string_view raw_text_elements[] = {"style",   "script",   "xmp",      "iframe",
                                                         "noembed", "noframes", "plaintext"};

// Elements whose first line break the parser drops.
inline constexpr std::string_view leading_newline_elements[] = {"pre", "textarea", "listing"};

inline bool is_void_element(const Node& node) { return is_html_one_of(node, void_elements); }

// Code points that gumbo turns into U+FFFD where a text holds them as they are (controls other
// than blanks, DEL, the C1 controls, noncharacters), though it keeps them where a numeric
// reference spells them.
inline bool replaced_when_read_literally(char32_t c) {
  return (c >= 0x01 && c <= 0x08) || c == 0x0B || (c >= 0x0E && c <= 0x1F) || (c >= 0x7F && c <= 0x9F) ||
         (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

// The length of the character at `at` when it is one of those (its code point then in
// `code_point`), else 0.
inline std::size_t literal_replaced_length(std::string_view text, std::size_t at, char32_t& code_point) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 1;
  if (lead < 0x80) {
    code_point = lead;
  } else {
    // Only these lead bytes begin C1 controls and noncharacters.
    if (lead != 0xC2 && lead != 0xEF && (lead < 0xF0 || lead > 0xF4)) return 0;
    length = utf8_character_length(text, at);
    if (length < 2) return 0;
    code_point = utf8_code_point(text, at, length);
  }
  return replaced_when_read_literally(code_point) ? length : 0;
}

// Text or an attribute value with &, <, > and the no-break space as references, and " too in a
// value. With `keep_carriage_returns` a carriage return is written as a reference as well, so
// that parsing the text again (which turns it into a line feed) gives it back. The characters
// above are written as numeric references too, so that parsing the text again keeps them.
inline void append_escaped(std::string& out, std::string_view text, bool in_attribute,
                           bool keep_carriage_returns = false) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    char32_t code_point = 0;
    if (const std::size_t length = literal_replaced_length(text, i, code_point)) {
      out += "&#";
      out += std::to_string(static_cast<unsigned long>(code_point));
      out += ';';
      i += length - 1;
    } else if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '"' && in_attribute) {
      out += "&quot;";
    } else if (c == '\r' && keep_carriage_returns) {
      out += "&#13;";
    } else if (c == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0') {
      out += "&nbsp;";
      ++i;
    } else {
      out += c;
    }
  }
}

}  // namespace nova::html::detail
