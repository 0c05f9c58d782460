#include "Platform/Html/detail/NestingModel.h"

#include "Platform/Html/detail/AsciiCase.h"
#include "Platform/Html/detail/NestingNames.h"

#include <algorithm>
#include <limits>

namespace nova::html::detail {

namespace {

// What makes two formatting elements alike: their attributes as written (gumbo compares them
// as decoded sets, so it finds more alike, and keeps fewer open).
std::string attribute_key(const ScannedTag& tag) {
  std::string key;
  for (const ScannedAttribute& attribute : tag.attributes) {
    key += ascii_lower(attribute.name);
    key += '=';
    key += attribute.value;
    key += '\x01';
  }
  return key;
}

}  // namespace

// Some markup trips one of the assertions that Debian's gumbo is built with, which end the
// process: the text is then counted as nested without bound, so that no bound lets it through.
void NestingModel::refuse() { deepest_ = std::numeric_limits<std::size_t>::max(); }

// --- The stack ---

std::size_t NestingModel::depth() const { return stack_.empty() ? 0 : stack_.back().depth; }

// The formatting elements that wait to be reopened count as open: they may come back on top.
void NestingModel::note(std::size_t leaf) {
  deepest_ = std::max(deepest_, depth() + waiting_ + leaf);
  if (!stack_.empty()) stack_.back().reach = std::max(stack_.back().reach, depth() + leaf);
}

// An element that leaves the stack leaves what it holds to the element below, which a
// misnested formatting element may yet move deeper.
void NestingModel::hand_down(std::size_t index) {
  if (index > 0 && index <= stack_.size())
    stack_[index - 1].reach = std::max(stack_[index - 1].reach, stack_[index].reach);
}

NestingModel::Open& NestingModel::push(std::string_view name, Ns ns) {
  if (ns == Ns::html && name == "template") ++templates_;
  cdata_pending_ = false;  // gumbo puts the text it holds in the tree before the element
  const std::size_t parent = depth();
  Open& open = stack_.emplace_back();
  open.name = name;
  open.ns = ns;
  open.id = ++last_id_;
  open.depth = parent + 1;
  open.reach = open.depth;
  relink(stack_.size() - 1);
  if (sets_mode(open)) odd_mode_.reset();
  note(0);
  return open;
}

void NestingModel::pop(bool close_cells) {
  cdata_pending_ = false;
  hand_down(stack_.size() - 1);
  const Open top = std::move(stack_.back());
  stack_.pop_back();
  if (top.formatting) {
    if (const int entry = entry_of(top.id); entry >= 0) {
      list_[static_cast<std::size_t>(entry)].open = false;
      ++waiting_;
    }
  }
  // Closing a cell or a caption drops the formatting elements opened inside it.
  if (close_cells && (top.is("td") || top.is("th") || top.is("caption"))) clear_to_marker();
  if (top.is("template")) --templates_;
}

void NestingModel::pop_through(int index, bool close_cells) {
  while (static_cast<int>(stack_.size()) > index) pop(close_cells);
}

// A template's end closes everything inside it at once: the cells inside keep their markers,
// and the list is cleared to the last of them.
void NestingModel::close_template() {
  if (const int k = nearest("template"); k >= 0) {
    pop_through(k, false);
    clear_to_marker();
    reset();
  }
}

void NestingModel::close_and_reset(int index) {
  pop_through(index);
  reset();
}

void NestingModel::pop_to(std::initializer_list<std::string_view> context) {
  for (const Open* top = current(); top && !(top->ns == Ns::html && nesting::one_of(top->name, context));
       top = current())
    pop();
  // With no such element, gumbo pops its body element too, down to the html element.
  if (stack_.empty()) body_open_ = false;
}

void NestingModel::take_off(int index) {
  if (stack_[static_cast<std::size_t>(index)].formatting)
    remove_entry(entry_of(stack_[static_cast<std::size_t>(index)].id));
  if (index + 1 == static_cast<int>(stack_.size())) {
    pop();
  } else {
    // What is open inside it stays where it is in the tree.
    hand_down(static_cast<std::size_t>(index));
    stack_.erase(stack_.begin() + index);
    relink(static_cast<std::size_t>(index));
  }
}

const NestingModel::Open* NestingModel::current() const { return stack_.empty() ? nullptr : &stack_.back(); }

int NestingModel::index_of(std::uint32_t id) const {
  for (int k = static_cast<int>(stack_.size()) - 1; k >= 0; --k)
    if (stack_[static_cast<std::size_t>(k)].id == id) return k;
  return -1;
}

int NestingModel::nearest(std::string_view html_name) const {
  for (int k = static_cast<int>(stack_.size()) - 1; k >= 0; --k) {
    const Open& open = stack_[static_cast<std::size_t>(k)];
    if (open.is(html_name)) return k;
  }
  return -1;
}

int NestingModel::in_scope(std::string_view html_name, Scope scope) const {
  return in_scope_where([&](const Open& open) { return open.is(html_name); }, scope);
}

bool NestingModel::in_scope_at(int index) const {
  for (int k = static_cast<int>(stack_.size()) - 1; k > index; --k) {
    const Open& open = stack_[static_cast<std::size_t>(k)];
    if (boundary(open, Scope::plain)) return false;
  }
  return true;
}

bool NestingModel::special(const Open& open) {
  switch (open.ns) {
    case Ns::html: return nesting::one_of(open.name, nesting::special_html);
    case Ns::math: return nesting::one_of(open.name, {"mi", "mo", "mn", "ms", "mtext", "annotation-xml"});
    case Ns::svg: return open.name == "foreignobject" || open.name == "desc";  // gumbo leaves SVG title out
  }
  return false;
}

bool NestingModel::boundary(const Open& open, Scope scope) {
  if (scope == Scope::table) return open.is("table") || open.is("template") || open.is("html");
  if (scope == Scope::select) return !open.is("optgroup") && !open.is("option");
  bool bounds = false;
  switch (open.ns) {
    case Ns::html:
      bounds = nesting::one_of(open.name,
                               {"applet", "caption", "html", "table", "td", "th", "marquee", "object", "template"});
      break;
    case Ns::math: bounds = nesting::one_of(open.name, {"mi", "mo", "mn", "ms", "mtext", "annotation-xml"}); break;
    case Ns::svg: bounds = nesting::one_of(open.name, {"foreignobject", "desc", "title"}); break;
  }
  if (scope == Scope::list_item) bounds = bounds || open.is("ol") || open.is("ul");
  if (scope == Scope::button) bounds = bounds || open.is("button");
  return bounds;
}

bool NestingModel::text_integration(const Open& open) {
  return open.ns == Ns::math && nesting::one_of(open.name, {"mi", "mo", "mn", "ms", "mtext"});
}

bool NestingModel::html_integration(const Open& open) {
  return open.html_integration ||
         (open.ns == Ns::svg && nesting::one_of(open.name, {"foreignobject", "desc", "title"}));
}

bool NestingModel::foreign() const {
  const Open* top = current();
  return top && top->ns != Ns::html;
}

bool NestingModel::sets_mode(const Open& open) {
  return open.ns == Ns::html && nesting::one_of(open.name, {"body", "select", "td", "th", "tr", "tbody", "thead",
                                                            "tfoot", "caption", "colgroup", "table", "template"});
}

// Every entry from `from` up learns again which entry at or below it sets the mode.
void NestingModel::relink(std::size_t from) {
  for (std::size_t k = from; k < stack_.size(); ++k)
    stack_[k].mode_at = sets_mode(stack_[k]) ? static_cast<int>(k) : k > 0 ? stack_[k - 1].mode_at : -1;
}

// The insertion mode: the nearest HTML element on the stack that sets one.
NestingModel::Mode NestingModel::mode() const {
  if (odd_mode_) return *odd_mode_;
  if (stack_.empty() || stack_.back().mode_at < 0) return Mode::body;
  const Open& open = stack_[static_cast<std::size_t>(stack_.back().mode_at)];
  const std::string& name = open.name;
  if (name == "body") return Mode::body;  // one that gumbo opened inside foreign content
  if (name == "select") return open.select_in_table ? Mode::select_in_table : Mode::select;
  if (name == "td" || name == "th") return Mode::cell;
  if (name == "tr") return Mode::row;
  if (nesting::one_of(name, nesting::table_sections)) return Mode::section;
  if (name == "caption") return Mode::caption;
  if (name == "colgroup") return Mode::column_group;
  if (name == "table") return Mode::table;
  return open.template_mode;
}

// --- The list of active formatting elements ---

int NestingModel::entry_of(std::uint32_t id) const {
  for (int i = static_cast<int>(list_.size()) - 1; i >= 0; --i) {
    const Entry& entry = list_[static_cast<std::size_t>(i)];
    if (!entry.marker && entry.id == id) return i;
  }
  return -1;
}

int NestingModel::last_after_marker(std::string_view name) const {
  for (int i = static_cast<int>(list_.size()) - 1; i >= 0; --i) {
    const Entry& entry = list_[static_cast<std::size_t>(i)];
    if (entry.marker) return -1;
    if (entry.name == name) return i;
  }
  return -1;
}

void NestingModel::remove_entry(int index) {
  if (index < 0) return;
  const Entry entry = std::move(list_[static_cast<std::size_t>(index)]);
  list_.erase(list_.begin() + index);
  if (entry.marker) return;
  if (!entry.open) {
    --waiting_;
  } else if (const int open = index_of(entry.id); open >= 0) {
    stack_[static_cast<std::size_t>(open)].formatting = false;
  }
}

void NestingModel::insert_marker() {
  Entry marker;
  marker.marker = true;
  list_.push_back(std::move(marker));
}

void NestingModel::clear_to_marker() {
  while (!list_.empty()) {
    const bool marker = list_.back().marker;
    remove_entry(static_cast<int>(list_.size()) - 1);
    if (marker) return;
  }
}

void NestingModel::reconstruct() {
  if (waiting_ == 0) return;
  std::size_t first = list_.size();
  while (first > 0 && !list_[first - 1].marker && !list_[first - 1].open) --first;
  for (std::size_t i = first; i < list_.size(); ++i) {
    --waiting_;
    Open& clone = push(list_[i].name);
    clone.formatting = true;
    list_[i].id = clone.id;
    list_[i].open = true;
  }
}

void NestingModel::add_formatting(const ScannedTag& tag) {
  std::string key = attribute_key(tag);
  int alike = 0, earliest = -1;
  for (int i = static_cast<int>(list_.size()) - 1; i >= 0; --i) {
    const Entry& entry = list_[static_cast<std::size_t>(i)];
    if (entry.marker) break;
    if (entry.name == tag.name && entry.attributes == key) {
      ++alike;
      earliest = i;
    }
  }
  if (alike >= 3) remove_entry(earliest);
  Open& open = push(tag.name);
  open.formatting = true;
  Entry entry;
  entry.name = tag.name;
  entry.attributes = std::move(key);
  entry.id = open.id;
  entry.open = true;
  list_.push_back(std::move(entry));
}

// --- Closing ---

void NestingModel::generate_implied(std::string_view except) {
  for (const Open* top = current();
       top && top->ns == Ns::html && nesting::one_of(top->name, nesting::implied_end) && top->name != except;
       top = current())
    pop();
}

void NestingModel::close_p() {
  if (const int p = in_scope("p", Scope::button); p >= 0) pop_through(p);
}

// A list item closes the open one of its kind unless a special element other than address, div
// or p lies between.
void NestingModel::close_list_item(const std::string& name) {
  for (int k = static_cast<int>(stack_.size()) - 1; k >= 0; --k) {
    const Open& open = stack_[static_cast<std::size_t>(k)];
    if (name == "li" ? open.is("li") : (open.is("dd") || open.is("dt"))) {
      pop_through(k);
      return;
    }
    if (special(open) && !open.is("address") && !open.is("div") && !open.is("p")) return;
  }
}

void NestingModel::any_other_end_tag(const std::string& name) {
  for (int k = static_cast<int>(stack_.size()) - 1; k >= 0; --k) {
    const Open& open = stack_[static_cast<std::size_t>(k)];
    if (open.is(name)) {
      pop_through(k);
      return;
    }
    if (special(open)) return;
  }
}

// The adoption agency: a formatting element closed while other elements are open inside it.
void NestingModel::adoption(const std::string& subject) {
  if (const Open* top = current(); top && top->is(subject) && !top->formatting) {
    pop();
    return;
  }
  for (int round = 0; round < 8; ++round) {
    int found = static_cast<int>(list_.size()) - 1;
    while (found >= 0 && !list_[static_cast<std::size_t>(found)].marker &&
           list_[static_cast<std::size_t>(found)].name != subject)
      --found;
    // gumbo ignores the end tag when the list holds no such element after the last marker, even
    // where one stands on the stack.
    if (found < 0 || list_[static_cast<std::size_t>(found)].marker) return;
    Entry& entry = list_[static_cast<std::size_t>(found)];
    const int element = entry.open ? index_of(entry.id) : -1;
    if (element < 0) {
      remove_entry(found);
      return;
    }
    if (!in_scope_at(element)) return;
    int furthest = -1;
    for (int k = element + 1; k < static_cast<int>(stack_.size()); ++k) {
      const Open& open = stack_[static_cast<std::size_t>(k)];
      if (special(open)) {
        furthest = k;
        break;
      }
    }
    if (furthest < 0) {
      remove_entry(found);
      pop_through(element);
      return;
    }
    // The furthest block moves out of the formatting element into the element below it (the
    // common ancestor), inside copies of the formatting elements among the three elements right
    // below it. The other elements between leave the stack and stay where they are in the tree,
    // but for formatting elements further down, which gumbo only takes out of the list (they stay
    // on the stack). A copy of the formatting element takes the furthest block's content, right
    // above it.
    const std::uint32_t formatting_id = entry.id;
    std::size_t ancestor = element > 0 ? stack_[static_cast<std::size_t>(element) - 1].depth : 0;
    std::vector<int> chain;  // the copies, nearest the furthest block first
    int seen = 0;
    for (int k = furthest - 1; k > element; --k) {
      Open& open = stack_[static_cast<std::size_t>(k)];
      ++seen;
      if (open.formatting && seen <= 3) {
        chain.push_back(k);
      } else if (open.formatting) {
        remove_entry(entry_of(open.id));
      } else {
        hand_down(static_cast<std::size_t>(k));
        stack_.erase(stack_.begin() + k);
        --furthest;
        for (int& link : chain) --link;
      }
    }
    const std::uint32_t first_copy = chain.empty() ? 0 : stack_[static_cast<std::size_t>(chain.front())].id;
    for (auto link = chain.rbegin(); link != chain.rend(); ++link) {
      Open& copy = stack_[static_cast<std::size_t>(*link)];
      copy.depth = copy.reach = ++ancestor;
    }
    Open& block = stack_[static_cast<std::size_t>(furthest)];
    // The block's content, closed or open, moves with it, one level down, under the copy (where
    // the block moved up, its content is counted where it was).
    const long shift = static_cast<long>(ancestor) + 2 - static_cast<long>(block.depth);
    block.depth = ancestor + 1;
    if (shift > 0) {
      block.reach += static_cast<std::size_t>(shift);
      for (std::size_t k = static_cast<std::size_t>(furthest) + 1; k < stack_.size(); ++k) {
        stack_[k].depth += static_cast<std::size_t>(shift);
        stack_[k].reach += static_cast<std::size_t>(shift);
      }
    }
    hand_down(static_cast<std::size_t>(element));
    stack_.erase(stack_.begin() + element);
    --furthest;
    Open copy;
    copy.name = subject;
    copy.id = ++last_id_;
    copy.formatting = true;
    copy.depth = copy.reach = stack_[static_cast<std::size_t>(furthest)].depth + 1;
    stack_.insert(stack_.begin() + furthest + 1, std::move(copy));
    relink(static_cast<std::size_t>(element));
    // In the list the copy takes the formatting element's place, or, where the furthest block
    // moved inside copies, the place right after the first of them.
    const int old_entry = entry_of(formatting_id);
    Entry moved = std::move(list_[static_cast<std::size_t>(old_entry)]);
    moved.id = last_id_;
    if (first_copy == 0) {
      list_[static_cast<std::size_t>(old_entry)] = std::move(moved);
    } else {
      list_.erase(list_.begin() + old_entry);
      list_.insert(list_.begin() + entry_of(first_copy) + 1, std::move(moved));
    }
    for (const Open& open : stack_) deepest_ = std::max(deepest_, open.reach + waiting_);
  }
}

void NestingModel::end_form() {
  if (templates_ > 0) {
    // Inside a template gumbo closes a form only where it is the current node after the
    // implied end tags.
    if (in_scope("form", Scope::plain) < 0) return;
    generate_implied("");
    if (const Open* top = current(); top && top->is("form")) pop();
    return;
  }
  const std::uint32_t pointer = form_;
  form_ = 0;
  const int form = pointer ? index_of(pointer) : -1;
  if (form < 0 || !in_scope_at(form)) return;
  generate_implied("");
  // The form leaves the stack; what is open inside it stays open, inside it.
  take_off(index_of(pointer));
}

}  // namespace nova::html::detail
