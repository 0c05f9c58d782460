/*
 * Goes through the text one UTF-8 character at a time, copies multi-byte characters whole and
 * writes the markup characters as references.
 */
#include "Platform/Html/HtmlEscape.h"

#include "Platform/Html/detail/Utf8.h"

namespace nova::html {

std::string escape_html(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t length = detail::utf8_character_length(text, at);
    // Only one byte is skipped, so a markup character right after a bad byte is still escaped:
    // "\xFF<" gives U+FFFD and then "&lt;".
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++at;
      continue;
    }
    if (length > 1) {
      out.append(text.substr(at, length));
      at += length;
      continue;
    }
    switch (const char c = text[at++]) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace nova::html
