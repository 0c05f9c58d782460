// What the serialiser and the sanitizer share: the element lists of HTML's serialisation rules
// and the escaping of text and attribute values.
#pragma once

#include "Platform/Html/HtmlNode.h"
#include "Platform/Html/detail/NodeNames.h"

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

// Text or an attribute value with &, <, > and the no-break space as references, and " too in a
// value. With `keep_carriage_returns` a carriage return is written as a reference as well, so
// that parsing the text again (which turns it into a line feed) gives it back.
inline void append_escaped(std::string& out, std::string_view text, bool in_attribute,
                           bool keep_carriage_returns = false) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '&') {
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
