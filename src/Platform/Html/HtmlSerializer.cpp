#include "Platform/Html/HtmlSerializer.h"

#include "Platform/Html/HtmlWalk.h"
#include "Platform/Html/detail/NodeNames.h"

#include <string_view>

namespace nova::html {

namespace {

constexpr std::string_view void_elements[] = {
    "area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr",
    "img", "input", "keygen", "link", "meta", "param", "source", "track", "wbr"};

constexpr std::string_view raw_text_elements[] = {"style",   "script",   "xmp",      "iframe",
                                                               "noembed", "noframes", "plaintext"};

using detail::is_html_one_of;

constexpr std::string_view no_break_space = "\xC2\xA0";

void append_escaped(std::string& out, std::string_view text, bool in_attribute) {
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
    } else if (text.substr(i, 2) == no_break_space) {
      out += "&nbsp;";
      ++i;
    } else {
      out += c;
    }
  }
}

void append_start_tag(std::string& out, const Node& element) {
  out += '<';
  out += element.name();
  for (const Attribute& attribute : element.attributes()) {
    out += ' ';
    out += attribute.name;
    out += "=\"";
    append_escaped(out, attribute.value, true);
    out += '"';
  }
  out += '>';
  // The parser drops a line break right after these start tags: one more keeps the first.
  if (element.is_html("pre") || element.is_html("textarea") || element.is_html("listing")) {
    const auto& children = element.children();
    if (!children.empty() && children.front()->kind() == NodeKind::text && !children.front()->data().empty() &&
        children.front()->data().front() == '\n')
      out += '\n';
  }
}

}  // namespace

std::string outer_html(const Node& node) {
  std::string out;
  walk(
      node,
      [&](const Node& current) {
        switch (current.kind()) {
          case NodeKind::document:
            return true;
          case NodeKind::element:
            append_start_tag(out, current);
            return !is_html_one_of(current, void_elements);
          case NodeKind::text:
            if (current.parent() && is_html_one_of(*current.parent(), raw_text_elements)) {
              out += current.data();
            } else {
              append_escaped(out, current.data(), false);
            }
            return false;
          case NodeKind::comment:
            out += "<!--";
            out += current.data();
            out += "-->";
            return false;
        }
        return false;
      },
      [&](const Node& current) {
        if (current.is_element() && !is_html_one_of(current, void_elements)) {
          out += "</";
          out += current.name();
          out += '>';
        }
      });
  return out;
}

}  // namespace nova::html
