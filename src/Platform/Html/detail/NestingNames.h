// The element names by which HTML's tree construction, as gumbo follows it, treats elements
// apart (for detail/NestingModel.h).
#pragma once

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <string_view>

namespace nova::html::detail::nesting {

template <class Names>
inline bool one_of(std::string_view name, const Names& names) {
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}
inline bool one_of(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// HTML's special elements as gumbo has them (main is not one). They must be exactly gumbo's:
// more or fewer would close other elements later on.
inline constexpr std::string_view special_html[] = {
    "address",  "applet",   "area",     "article", "aside",   "base",     "basefont",   "bgsound", "blockquote",
    "body",     "br",       "button",   "caption", "center",  "col",      "colgroup",   "dd",      "details",
    "dir",      "div",      "dl",       "dt",      "embed",   "fieldset", "figcaption", "figure",  "footer",
    "form",     "frame",    "frameset", "h1",      "h2",      "h3",       "h4",         "h5",      "h6",
    "head",     "header",   "hgroup",   "hr",      "html",    "iframe",   "img",        "input",   "isindex",
    "li",       "link",     "listing",  "marquee", "menu",    "menuitem", "meta",       "nav",     "noembed",
    "noframes", "noscript", "object",   "ol",      "p",       "param",    "plaintext",  "pre",     "script",
    "section",  "select",   "source",   "style",   "summary", "table",    "tbody",      "td",      "template",
    "textarea", "tfoot",    "th",       "thead",   "title",   "tr",       "track",      "ul",      "wbr",
    "xmp"};
inline constexpr std::string_view formatting_elements[] = {"a",    "b", "big",   "code",   "em",     "font", "i",
                                                           "nobr", "s", "small", "strike", "strong", "tt",   "u"};
inline constexpr std::string_view implied_end[] = {"dd", "dt", "li", "optgroup", "option",
                                                   "p",  "rb", "rp", "rt",       "rtc"};
// Start tags that close an open p first (those gumbo closes it for).
inline constexpr std::string_view closes_p[] = {"address", "article", "aside",   "blockquote", "center",     "details",
                                                "dir",     "div",     "dl",      "fieldset",   "figcaption", "figure",
                                                "footer",  "header",  "hgroup",  "main",       "menu",       "nav",
                                                "ol",      "p",       "section", "summary",    "ul"};
inline constexpr std::string_view headings[] = {"h1", "h2", "h3", "h4", "h5", "h6"};
// End tags that close their element wherever it is in scope.
inline constexpr std::string_view block_ends[] = {
    "address", "article",  "aside",      "blockquote", "button",  "center",  "details", "dir",     "div",
    "dl",      "fieldset", "figcaption", "figure",     "footer",  "header",  "hgroup",  "listing", "main",
    "menu",    "nav",      "ol",         "pre",        "section", "summary", "ul"};
inline constexpr std::string_view void_elements[] = {
    "area", "base",  "basefont", "bgsound", "br",       "col",  "embed", "frame",  "hr",    "image",
    "img",  "input", "keygen",   "link",    "menuitem", "meta", "param", "source", "track", "wbr"};
// Start tags after which a frameset no longer takes the body's place (as gumbo has them), when
// the body's rules read them.
inline constexpr std::string_view spoil_frameset[] = {
    "applet", "area",  "body",   "br",    "button",   "dd",       "dt",  "embed",   "hr",
    "iframe", "image", "img",    "input", "isindex",  "keygen",   "li",  "listing", "marquee",
    "object", "pre",   "select", "table", "template", "textarea", "wbr", "xmp"};
// What may stand in the head, as gumbo has it (anything else opens the body).
inline constexpr std::string_view head_elements[] = {"base",     "basefont", "bgsound",  "head",  "html",
                                                     "link",     "menuitem", "meta",     "noframes", "noscript",
                                                     "script",   "style",    "template", "title"};
inline constexpr std::string_view reopening_void[] = {"area", "br", "embed", "image", "img", "input", "keygen", "wbr"};
inline constexpr std::string_view table_parts[] = {"caption", "col", "colgroup", "tbody", "td",
                                                   "tfoot",   "th",  "thead",    "tr"};
inline constexpr std::string_view table_ends[] = {"caption", "table", "tbody", "td", "tfoot", "th", "thead", "tr"};
inline constexpr std::string_view table_sections[] = {"tbody", "tfoot", "thead"};
inline constexpr std::string_view select_in_table_tags[] = {"caption", "table", "tbody", "td",
                                                            "tfoot",   "th",    "thead", "tr"};
// HTML start tags that end foreign content.
inline constexpr std::string_view breakout[] = {
    "b",     "big",   "blockquote", "body",   "br",   "center", "code",  "dd", "div",  "dl",   "dt",
    "em",    "embed", "h1",         "h2",     "h3",   "h4",     "h5",    "h6", "head", "hr",   "i",
    "img",   "li",    "listing",    "menu",   "meta", "nobr",   "ol",    "p",  "pre",  "ruby", "s",
    "small", "span",  "strong",     "strike", "sub",  "sup",    "table", "tt", "u",    "ul",   "var"};

inline bool is_heading(std::string_view name) { return one_of(name, headings); }

}  // namespace nova::html::detail::nesting
