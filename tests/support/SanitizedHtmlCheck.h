// An independent reading of what sanitised mail HTML may hold, for tests: parses the text and
// lists everything in it that the safety rules forbid (an element outside the allow-list, an
// event handler, a script or remote address where none may be, a name reserved for our pages).
// It shares no table with the sanitizer, so a gap in one shows in the other.
#pragma once

#include "Platform/Html/HtmlDocument.h"
#include "Platform/Html/HtmlSanitizer.h"
#include "Platform/Html/HtmlWalk.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace nova::test {

// Browsers skip some blanks and control characters inside addresses, so the checks compare text
// without them: "Java\tScript:" becomes "javascript:".
inline std::string lower_without_blanks(std::string_view text) {
  std::string out;
  for (char c : text) {
    // A plain char may be signed; without the cast, the bytes of UTF-8 letters could be negative
    // and would be dropped as blanks.
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F) continue;
    out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return out;
}

inline bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Only the start of the value counts, after blanks and case are gone: " VLM-bar" is reserved,
// "my-vlm" is not.
inline bool reserved(std::string_view value) {
  const std::string lower = lower_without_blanks(value);
  return starts_with(lower, "vlm") || starts_with(lower, "attach_");
}

// The violations of sanitised HTML; empty when it is clean. With `remote_allowed` style url()s
// may name http and https addresses. The sanitizer itself, run on the text again, must leave
// nothing out and change nothing.
inline std::vector<std::string> sanitizer_violations(const std::string& html, bool remote_allowed = false) {
  // Names that are absent here, such as script, style, iframe, form and svg, are reported wherever
  // they appear. An element newly allowed in the sanitizer has to be added here by hand as well.
  static const std::vector<std::string_view> elements = {
      "html", "head", "body", "a", "abbr", "acronym", "address", "article", "aside", "b", "bdi", "bdo", "big",
      "blockquote", "br", "caption", "center", "cite", "code", "col", "colgroup", "dd", "del", "details", "dfn",
      "dir", "div", "dl", "dt", "em", "figcaption", "figure", "font", "footer", "h1", "h2", "h3", "h4", "h5", "h6",
      "header", "hgroup", "hr", "i", "img", "ins", "kbd", "li", "listing", "main", "mark", "marquee", "menu", "nav",
      "nobr", "ol", "p", "pre", "q", "s", "samp", "section", "small", "span", "strike", "strong", "sub", "summary",
      "sup", "table", "tbody", "td", "tfoot", "th", "thead", "tr", "tt", "u", "ul", "var", "wbr"};
  // Forbidden on every element and matched as whole names, so "data" does not catch "data-x".
  // Attributes that depend on their element or value, such as href, src and style, have their own
  // checks below.
  static const std::vector<std::string_view> forbidden_attributes = {
      "srcset", "ping", "formaction", "background", "poster", "xlink:href", "srcdoc", "action", "data", "code",
      "codebase", "dynsrc", "lowsrc", "autofocus", "contenteditable", "tabindex", "http-equiv"};
  std::vector<std::string> found;
  html::Document page = html::Document::parse(html);
  html::walk(
      page.root(),
      [&](const html::Node& node) {
        if (node.kind() == html::NodeKind::comment) found.push_back("a comment");
        if (!node.is_element()) return true;
        const std::string where = "<" + node.name() + ">";
        if (node.name_space() != html::Namespace::html) found.push_back("foreign element " + where);
        if (std::find(elements.begin(), elements.end(), node.name()) == elements.end())
          found.push_back("element " + where);
        // A head element may be there, but any child in it is reported, even one whose name is
        // allowed.
        if (node.is_html("head") && !node.children().empty()) found.push_back("content in the head");
        for (const html::Attribute& attribute : node.attributes()) {
          const std::string name = lower_without_blanks(attribute.name);
          const std::string value = lower_without_blanks(attribute.value);
          // Checks use the normalised name and value, while the report quotes the attribute as the
          // parser gave it. One attribute can break several rules and is then listed once for
          // each.
          const std::string what = where + " " + attribute.name + "=\"" + attribute.value + "\"";
          if (starts_with(name, "on")) found.push_back("handler " + what);
          if (std::find(forbidden_attributes.begin(), forbidden_attributes.end(), name) != forbidden_attributes.end())
            found.push_back("attribute " + what);
          // Needs both an `a` element and one of three schemes, so a relative address, a "#top" or
          // an empty href is reported too.
          if (name == "href" && (!node.is_html("a") || !(starts_with(value, "http:") || starts_with(value, "https:") ||
                                                         starts_with(value, "mailto:"))))
            found.push_back("link " + what);
          if (name == "src") {
            // Data addresses pass for these four raster types only; "data:image/svg+xml" is
            // reported.
            const bool data_image = starts_with(value, "data:image/png") || starts_with(value, "data:image/gif") ||
                                    starts_with(value, "data:image/jpeg") || starts_with(value, "data:image/webp");
            if (!node.is_html("img") || starts_with(value, "javascript:") || starts_with(value, "vbscript:") ||
                (starts_with(value, "data:") && !data_image))
              found.push_back("source " + what);
          }
          if (name == "style") {
            // Words are searched anywhere in the value, with blanks already removed: "expression
            // (" is found, and so is the "behavior" in "scroll-behavior". Each word found adds its
            // own entry.
            for (const char* word : {"expression(", "javascript:", "vbscript:", "behavior", "-moz-binding", "@import",
                                     "image-set("})
              if (value.find(word) != std::string::npos) found.push_back("style " + what);
            // The forms cover an unquoted, a single-quoted and a double-quoted address, each with
            // http (which includes https) or with "//", which takes the page's scheme. Blanks
            // after the bracket are gone by now.
            if (!remote_allowed && (value.find("url(http") != std::string::npos ||
                                    value.find("url('http") != std::string::npos ||
                                    value.find("url(\"http") != std::string::npos ||
                                    value.find("url(//") != std::string::npos || value.find("url('//") != std::string::npos ||
                                    value.find("url(\"//") != std::string::npos))
              found.push_back("remote style " + what);
          }
          if ((name == "id" || name == "name") && reserved(attribute.value)) found.push_back("reserved " + what);
          // Each class is tested by itself, since reserved() looks only at the start: in "note
          // vlm-bar" the second one counts. The split needs the original value, as the normalised
          // one has lost its separators.
          if (name == "class") {
            std::size_t at = 0;
            const std::string& list = attribute.value;
            while (at < list.size()) {
              // Without the min, the last class would give npos, and end + 1 would wrap to 0 and
              // start the list over for ever.
              const std::size_t end = std::min(list.find_first_of(" \t\n\f\r", at), list.size());
              if (end > at && reserved(std::string_view(list).substr(at, end - at))) found.push_back("reserved " + what);
              at = end + 1;
            }
          }
          // Skips the five characters of "data-", so "data-vlm-id" is tested as "vlm-id".
          if (starts_with(name, "data-") && reserved(name.substr(5))) found.push_back("reserved " + what);
        }
        return true;
      },
      [](const html::Node&) {});
  html::SanitizeReport again;
  // The second run must use the same remote setting as the caller's, or it could remove style
  // addresses that were allowed. It also fills the counts that the next check adds up.
  if (html::sanitize(html, html::SanitizerPolicy{remote_allowed}, &again) != html) found.push_back("not stable");
  if (again.elements_dropped + again.elements_unwrapped + again.attributes_dropped > 0)
    found.push_back("the sanitizer drops something of its own output");
  // Violations of single nodes come first, in the order of the walk, then the two about the text
  // as a whole.
  return found;
}

}  // namespace nova::test
