/*
 * Writes a node and its subtree as HTML text in one walk: the first callback writes start tags,
 * text and comments and says whether to go into the children, the second writes end tags. Both
 * test for void elements, which get neither content nor an end tag.
 */
#include "Platform/Html/HtmlSerializer.h"

#include "Platform/Html/HtmlWalk.h"
#include "Platform/Html/detail/Markup.h"

#include <string_view>

namespace nova::html {

namespace {

using detail::append_escaped;
using detail::is_html_one_of;
using detail::raw_text_elements;
using detail::void_elements;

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
  if (is_html_one_of(element, detail::leading_newline_elements)) {
    // A pre whose text is "\na" is written with "\n\na", and parsing gives "\na" back.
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
            // A text node taken out of its document has no parent, so that is tested first.
            // Escaping inside script or style would change the content, as the parser decodes no
            // references there.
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
