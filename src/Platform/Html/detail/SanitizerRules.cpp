/*
 * Answers, by table lookup, what happens to an element, then to each attribute of a kept one, and
 * whether a name or data- attribute must go. Names missing from the tables get the cautious
 * answer: an element is unwrapped and an attribute dropped. Element and attribute names are
 * compared exactly, so they must come in lower case; only the reserved prefixes are matched
 * without regard to case. The tables are built on the first call and only read afterwards.
 */
#include "Platform/Html/detail/SanitizerRules.h"

#include "Platform/Html/detail/AsciiCase.h"

#include <unordered_map>

namespace nova::html::detail {

namespace {

// A prefix added here takes effect for plain names and data- names alike, as both checks go
// through is_reserved_name. It must match in full: "attach_1" is reserved, "attach" is not.
constexpr std::string_view reserved_prefixes[] = {"vlm", "attach_"};

// Formatting, grouping, table, list, link and image elements.
constexpr std::string_view kept_elements[] = {
    "a",       "abbr",   "acronym", "address", "article", "aside",  "b",        "bdi",     "bdo",        "big",
    "blockquote", "br",  "caption", "center",  "cite",    "code",   "col",      "colgroup", "dd",        "del",
    "details", "dfn",    "dir",     "div",     "dl",      "dt",     "em",       "figcaption", "figure",  "font",
    "footer",  "h1",     "h2",      "h3",      "h4",      "h5",     "h6",       "header",  "hgroup",     "hr",
    "i",       "img",    "ins",     "kbd",     "li",      "listing", "main",    "mark",    "marquee",    "menu",
    "nav",     "nobr",   "ol",      "p",       "pre",     "q",      "s",        "samp",    "section",    "small",
    "span",    "strike", "strong",  "sub",     "summary", "sup",    "table",    "tbody",   "td",         "tfoot",
    "th",      "thead",  "tr",      "tt",      "u",       "ul",     "var",      "wbr"};

// Active content, raw text, what belongs in a head, and the form controls.
constexpr std::string_view dropped_elements[] = {
    "applet",   "area",   "base",     "basefont", "bgsound", "button",   "datalist", "embed",    "frame",
    "frameset", "iframe",   "input",    "isindex", "keygen",   "link",     "meta",     "noembed",
    "noframes", "noscript", "object", "optgroup", "option",  "output",   "param",    "plaintext", "script",
    "select",   "source", "style",    "template", "textarea", "title",   "track",    "xmp"};

// Presentational attributes, on any kept element.
constexpr std::string_view plain_attributes[] = {
    "abbr",    "align",   "alt",     "axis",     "bgcolor", "border",  "cellpadding", "cellspacing", "char",
    "charoff", "clear",   "color",   "cols",     "colspan", "compact", "datetime",    "dir",         "face",
    "frame",   "headers", "height",  "hidden",   "hspace",  "lang",    "noshade",     "nowrap",      "open",
    "reversed", "rows",   "rowspan", "rules",    "scope",   "size",    "span",        "start",       "summary",
    "title",   "type",    "valign",  "value",    "vspace",  "width"};

// The size test comes first so that a value shorter than the prefix, such as "vl" against "vlm",
// is no match.
bool starts_with_ignoring_case(std::string_view value, std::string_view prefix) {
  return value.size() >= prefix.size() && equal_ignoring_ascii_case(value.substr(0, prefix.size()), prefix);
}

}  // namespace

ElementRule element_rule(const Node& element) {
  static const std::unordered_map<std::string_view, ElementRule> table = [] {
    std::unordered_map<std::string_view, ElementRule> built;
    for (std::string_view name : kept_elements) built.emplace(name, ElementRule::keep);
    // emplace leaves an existing entry alone, so a name put in both lists would be kept, not
    // dropped. The lists must stay disjoint.
    for (std::string_view name : dropped_elements) built.emplace(name, ElementRule::drop);
    return built;
  }();
  // Must come before the lookup, which knows only names: an SVG "a" would otherwise be kept as if
  // it were an HTML link.
  if (element.name_space() != Namespace::html) return ElementRule::drop;
  const auto found = table.find(element.name());
  return found == table.end() ? ElementRule::unwrap : found->second;
}

// The rules tied to an element come first, and what they don't settle falls through to the shared
// table. So href on anything but "a", or src on anything but "img", is dropped, while title on "a"
// is still plain.
AttributeRule attribute_rule(std::string_view element, std::string_view attribute) {
  static const std::unordered_map<std::string_view, AttributeRule> table = [] {
    std::unordered_map<std::string_view, AttributeRule> built;
    for (std::string_view name : plain_attributes) built.emplace(name, AttributeRule::plain);
    built.emplace("style", AttributeRule::style);
    built.emplace("id", AttributeRule::name);
    built.emplace("class", AttributeRule::class_list);
    return built;
  }();
  if (element == "a") {
    if (attribute == "href") return AttributeRule::link;
    if (attribute == "name") return AttributeRule::name;
    if (attribute == "target" || attribute == "rel") return AttributeRule::plain;
  }
  if (element == "img" && attribute == "src") return AttributeRule::image;
  // Only the prefix is tested here, so a bare "data-" gets this rule too and is left to
  // is_refused_data_attribute. substr shortens itself for names under five characters.
  if (attribute.substr(0, 5) == "data-") return AttributeRule::data;
  const auto found = table.find(attribute);
  return found == table.end() ? AttributeRule::drop : found->second;
}

// Leading blanks are skipped, so " attach_x" is reserved as well. Only the start of the value is
// tested: "big attach_x" passes, which is why a class list has to be split and asked about name by
// name.
bool is_reserved_name(std::string_view value) {
  while (!value.empty() && is_html_space(value.front())) value.remove_prefix(1);
  for (std::string_view prefix : reserved_prefixes)
    if (starts_with_ignoring_case(value, prefix)) return true;
  return false;
}

// The attribute must already have the "data-" prefix, because substr throws on fewer than five
// characters. "data-row" passes; "data-" is refused for its empty rest and "data-vlm-x" for its
// prefix.
bool is_refused_data_attribute(std::string_view attribute) {
  const std::string_view rest = attribute.substr(5);
  if (rest.empty() || is_reserved_name(rest)) return true;
  for (char c : rest) {
    // Capital letters are not in these ranges, so "data-Row" is refused.
    const bool fine = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
    if (!fine) return true;
  }
  return false;
}

}  // namespace nova::html::detail
