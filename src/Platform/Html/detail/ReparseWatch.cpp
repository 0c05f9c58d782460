/*
 * Mirrors the elements being written as a stack and sets a flag once a start tag or text would not
 * parse back into the same place. Beside the stack, each category bit has a list of the depths at
 * which its elements are open, so whether one kind is open inside another is settled by comparing
 * two last entries. start checks an element against what is already open and then pushes it, end
 * pops it, and text looks only at the innermost element. The flag is never cleared, so one watch
 * serves one output.
 */
#include "Platform/Html/detail/ReparseWatch.h"

#include "Platform/Html/detail/AsciiCase.h"
#include "Platform/Html/detail/Markup.h"

#include <unordered_map>

namespace nova::html::detail {

enum ReparseWatch::Category : std::uint32_t {
  paragraph = 1u << 0,
  scope_boundary = 1u << 1,  // the default scope (and the button scope) end here
  link = 1u << 2,
  formatting_marker = 1u << 3,  // a link further out is not "active" inside these
  nobr = 1u << 4,
  list_item = 1u << 5,
  list_item_stop = 1u << 6,  // special elements that end the search for an open list item
  definition = 1u << 7,
  definition_stop = 1u << 8,
  heading = 1u << 9,
  closes_paragraph = 1u << 10,  // its start tag closes a paragraph in button scope
  table_context = 1u << 11,     // table, row group or row: only table parts may come in
};

namespace {

// Must cover the highest Category bit and match the size of depths_ in the header, because bit i
// is recorded in depths_[i].
constexpr std::uint32_t bit_count = 12;

// The special elements among those the sanitizer keeps (void ones left out: they are never open).
constexpr std::string_view special[] = {
    "address", "article", "aside", "blockquote", "caption", "center", "colgroup", "dd", "details", "dir", "div",
    "dl", "dt", "figcaption", "figure", "footer", "h1", "h2", "h3", "h4", "h5", "h6", "header", "hgroup", "li",
    "listing", "main", "marquee", "menu", "nav", "ol", "p", "pre", "section", "summary", "table", "tbody", "td",
    "tfoot", "th", "thead", "tr", "ul"};
constexpr std::string_view paragraph_closers[] = {
    "address", "article", "aside", "blockquote", "center", "details", "dir", "div", "dl", "figcaption", "figure",
    "footer", "header", "hgroup", "main", "menu", "nav", "ol", "p", "section", "summary", "ul", "h1", "h2", "h3",
    "h4", "h5", "h6", "pre", "listing", "li", "dd", "dt", "hr"};
constexpr std::string_view boundaries[] = {"caption", "table", "td", "th", "marquee"};
// These are the boundaries without "table": a table ends the scope searched for a paragraph or
// nobr, but not the search for an open link.
constexpr std::string_view markers[] = {"caption", "td", "th", "marquee"};
constexpr std::string_view headings[] = {"h1", "h2", "h3", "h4", "h5", "h6"};
constexpr std::string_view table_contexts[] = {"table", "tbody", "thead", "tfoot", "tr"};

// Where each table part may stand.
struct TablePart {
  std::string_view name;
  std::string_view parents[3];
};
// Unused parent slots are empty strings, which start skips. A tr directly in a table counts as out
// of place, because the parser would put a tbody around it.
constexpr TablePart table_parts[] = {
    {"caption", {"table"}},          {"colgroup", {"table"}},         {"tbody", {"table"}},
    {"thead", {"table"}},            {"tfoot", {"table"}},            {"tr", {"tbody", "thead", "tfoot"}},
    {"td", {"tr"}},                  {"th", {"tr"}},                  {"col", {"colgroup"}}};

const TablePart* table_part(std::string_view name) {
  for (const TablePart& part : table_parts)
    if (part.name == name) return &part;
  return nullptr;
}

}  // namespace

std::uint32_t ReparseWatch::categories_of(std::string_view name) {
  static const std::unordered_map<std::string_view, std::uint32_t> table = [] {
    std::unordered_map<std::string_view, std::uint32_t> built;
    // Bits add up when a name is in several lists: "li" ends as list_item, closes_paragraph and
    // definition_stop.
    auto add = [&](std::string_view element, std::uint32_t bits) { built[element] |= bits; };
    for (std::string_view e : special) {
      // address, div and p stop neither search, so an li in a div in an li is still reported,
      // while a ul between the two items prevents it. li and dd/dt are left out only of their own
      // search, which has to find them.
      if (e != "address" && e != "div" && e != "p" && e != "li") add(e, list_item_stop);
      if (e != "address" && e != "div" && e != "p" && e != "dd" && e != "dt") add(e, definition_stop);
    }
    for (std::string_view e : paragraph_closers) add(e, closes_paragraph);
    for (std::string_view e : boundaries) add(e, scope_boundary);
    for (std::string_view e : markers) add(e, formatting_marker);
    for (std::string_view e : headings) add(e, heading);
    for (std::string_view e : table_contexts) add(e, table_context);
    add("p", paragraph);
    add("a", link);
    add("nobr", nobr);
    add("li", list_item);
    add("dd", definition);
    add("dt", definition);
    return built;
  }();
  const auto found = table.find(name);
  return found == table.end() ? 0 : found->second;
}

// True when the innermost open element of the category lies deeper than the innermost boundary.
// With an li at depth 2 and a ul at depth 3, 2 > 3 fails and a new li is fine; without the ul it
// would close the first. Both arguments must be a single bit, since index searches for the shift
// that gives exactly that value.
bool ReparseWatch::open_after_last(std::uint32_t category, std::uint32_t boundary) const {
  auto index = [](std::uint32_t bit) {
    std::uint32_t i = 0;
    while ((1u << i) != bit) ++i;
    return i;
  };
  const auto& open = depths_[index(category)];
  if (open.empty()) return false;
  const auto& stops = depths_[index(boundary)];
  return stops.empty() || open.back() > stops.back();
}

// The checks run before the push, so top is the parent and the element is never compared with
// itself. The stack keeps only a view of the name, whose characters must last until the matching
// end.
void ReparseWatch::start(const Node& element) {
  const std::string_view name = element.name();
  const std::uint32_t categories = categories_of(name);
  const Open* top = stack_.empty() ? nullptr : &stack_.back();

  // With nothing open there is no parent to match, so a table part at the top level is reported
  // too.
  if (const TablePart* part = table_part(name)) {
    bool placed = false;
    for (std::string_view parent : part->parents)
      if (top && !parent.empty() && top->name == parent) placed = true;
    if (!placed) unstable_ = true;
  } else if (top && (top->categories & table_context)) {
    unstable_ = true;  // would be moved out of the table
  } else if (top && top->name == "colgroup") {
    unstable_ = true;
  }
  if ((categories & closes_paragraph) && open_after_last(paragraph, scope_boundary)) unstable_ = true;
  // Only the direct parent counts here: an h2 in a span in an h1 passes.
  if ((categories & heading) && top && (top->categories & heading)) unstable_ = true;
  if ((categories & list_item) && open_after_last(list_item, list_item_stop)) unstable_ = true;
  if ((categories & definition) && open_after_last(definition, definition_stop)) unstable_ = true;
  if ((categories & link) && open_after_last(link, formatting_marker)) unstable_ = true;
  if ((categories & nobr) && open_after_last(nobr, scope_boundary)) unstable_ = true;

  // hr and col still need the checks above, but no end call would take them off the stack.
  if (is_void_element(element)) return;  // never open
  stack_.push_back({name, categories});
  // The size is read after the push, so depths count from 1.
  for (std::uint32_t i = 0; i < bit_count; ++i)
    if (categories & (1u << i)) depths_[i].push_back(stack_.size());
}

// The categories saved by start name the same lists it pushed to, so each pop_back removes this
// element's own depth. Calls must nest as the tags do.
void ReparseWatch::end() {
  if (stack_.empty()) return;
  const std::uint32_t categories = stack_.back().categories;
  for (std::uint32_t i = 0; i < bit_count; ++i)
    if (categories & (1u << i)) depths_[i].pop_back();
  stack_.pop_back();
}

// Blanks between rows and cells stay where they are and pass. Text in a td passes as well, since
// td is not a table_context.
void ReparseWatch::text(std::string_view text) {
  if (stack_.empty()) return;
  const Open& top = stack_.back();
  if (!(top.categories & table_context) && top.name != "colgroup") return;
  for (char c : text)
    if (!is_html_space(c)) {
      unstable_ = true;  // would be moved out of the table
      return;
    }
}

}  // namespace nova::html::detail
