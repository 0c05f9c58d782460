// Mail HTML made safe for a page, by an allow-list. What is written out:
//   - the formatting, table, list, link and image elements of detail/SanitizerRules.cpp, with
//     their plain presentational attributes;
//   - links (a href) to http, https and mailto, images (img src) as HtmlUrlPolicy.h allows them;
//   - style attributes through filter_style (HtmlStyleFilter.h);
//   - ids, classes, names and data- attributes, except those that begin with a prefix reserved
//     for our own page ("vlm", "attach_", without ASCII case), so that mail cannot stand in for
//     the page's controls or its attachment images.
// Dropped with everything inside them: script, style, iframe, frame, frameset, object, embed,
// applet, base, meta, link, template, noscript, noembed, noframes, xmp, plaintext, title,
// the form controls, everything in SVG or MathML, and comments. Every other element is left
// out but its content stays (a form's text, an unknown element's text). Event handlers and every
// attribute not named above go.
//
// The result is the content of the body (or of the document node, for a document without one)
// as HTML text with no leading blank, to be placed inside an element of a page. Sanitising the
// result again gives it back unchanged, and parsing it gives nothing the policy drops.
#pragma once

#include "Platform/Html/HtmlDocument.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace nova::html {

struct SanitizerPolicy {
  // The render allows remote content: style url()s may then name http and https addresses.
  // (Remote img sources always stay; the page view blocks them unless the render allows them.)
  bool allow_remote_content = false;
};

// What the sanitizer left out.
struct SanitizeReport {
  std::size_t elements_dropped = 0;    // with their content (comments included)
  std::size_t elements_unwrapped = 0;  // their content kept; the html and body elements not counted
  std::size_t attributes_dropped = 0;  // and class names, and style attributes that lost a declaration
};

std::string sanitize(const Document& document, const SanitizerPolicy& policy, SanitizeReport* report = nullptr);
// Parses the text first; throws HtmlError (not_utf8) for bytes that are not UTF-8.
std::string sanitize(std::string_view html, const SanitizerPolicy& policy, SanitizeReport* report = nullptr);

}  // namespace nova::html
