// The rules for each token of detail/NestingModel.h: start tags, end tags and text, in the
// insertion modes gumbo tells apart.
#include "Platform/Html/detail/AsciiCase.h"
#include "Platform/Html/detail/CharacterReferences.h"
#include "Platform/Html/detail/NestingModel.h"
#include "Platform/Html/detail/NestingNames.h"

#include <gumbo.h>

namespace nova::html::detail {

namespace {

bool breaks_out(const ScannedTag& tag) {
  if (nesting::one_of(tag.name, nesting::breakout)) return true;
  return tag.name == "font" && (tag.attribute("color") || tag.attribute("face") || tag.attribute("size"));
}

// The name by which gumbo tells HTML elements apart: it knows a fixed set of names, and to it
// every other name is one and the same ("unknown", here the empty name).
std::string gumbo_name(const std::string& name) {
  return gumbo_tagn_enum(name.data(), static_cast<unsigned int>(name.size())) == GUMBO_TAG_UNKNOWN ? std::string()
                                                                                                   : name;
}

}  // namespace

// --- Modes ---

// After a select, a table or a template closes, gumbo works out its mode again from the stack,
// by the names of the elements alone, so that an SVG or MathML element of such a name sets it:
// a "colgroup" puts it in a column group, where it ignores almost every tag, an "html" or a
// "head" before the body (a body element comes next, inside the foreign element), and so on. The
// mode stays until an HTML element that sets one opens (or the next such reckoning).
void NestingModel::reset() {
  before_body_ = false;
  odd_mode_.reset();
  for (int k = static_cast<int>(stack_.size()) - 1; k >= 0; --k) {
    const Open& open = stack_[static_cast<std::size_t>(k)];
    const std::string& name = open.name;
    if (!nesting::one_of(name, {"select", "td", "th", "tr", "tbody", "thead", "tfoot", "caption", "colgroup", "table",
                                "template", "head", "body", "frameset", "html"}))
      continue;
    // A select is in a table when a table comes below it before any template.
    bool in_table = false;
    if (name == "select") {
      for (int below = k - 1; below >= 0; --below) {
        const Open& under = stack_[static_cast<std::size_t>(below)];
        if (under.is("template") || under.is("table")) {
          in_table = under.is("table");
          break;
        }
      }
    }
    if (open.is("select")) stack_[static_cast<std::size_t>(k)].select_in_table = in_table;
    if (open.ns == Ns::html) return;
    if (name == "template") {
      // gumbo asks the innermost template how it reads its content; with none, it reads on.
      if (templates_ == 0) continue;
      odd_mode_ = stack_[static_cast<std::size_t>(nearest("template"))].template_mode;
      return;
    }
    if (name == "html" || name == "head") before_body_ = true;
    if (name == "frameset") frameset_ = true;
    // An SVG or MathML select in a table leaves gumbo in a select in a table without one.
    if (name == "select") odd_mode_ = in_table ? Mode::select_in_table : Mode::select;
    if (name == "td" || name == "th") odd_mode_ = Mode::cell;
    if (name == "tr") odd_mode_ = Mode::row;
    if (nesting::one_of(name, nesting::table_sections)) odd_mode_ = Mode::section;
    if (name == "caption") odd_mode_ = Mode::caption;
    if (name == "colgroup") odd_mode_ = Mode::column_group;
    if (name == "table") odd_mode_ = Mode::table;
    return;
  }
  // Down to the html element: gumbo is before the body.
  if (!body_open_) before_body_ = true;
}

// In that state anything but the head's elements opens a body element; other end tags are
// ignored. False when the token is done with.
bool NestingModel::open_body(std::string_view name, bool end) {
  if (!before_body_) return true;
  if (end ? !nesting::one_of(name, {"body", "html", "br", "template"}) : name == "head") return false;
  if (name == "template" || (!end && nesting::one_of(name, {"base", "basefont", "bgsound", "link", "meta", "noframes",
                                                            "script", "style", "title", "html"})))
    return true;
  before_body_ = false;
  body_open_ = true;
  push("body");
  return !(!end && name == "body");
}

// --- Start tags ---

void NestingModel::start_tag(const ScannedTag& tag, TagScanner& scanner) {
  started_ = true;
  const Open* top = current();
  const bool html_rules = !top || top->ns == Ns::html || html_integration(*top) ||
                          (text_integration(*top) && tag.name != "mglyph" && tag.name != "malignmark") ||
                          (top->ns == Ns::math && top->name == "annotation-xml" && tag.name == "svg");
  if (html_rules) {
    html_start(tag, gumbo_name(tag.name), scanner);
  } else if (breaks_out(tag)) {
    pop();
    for (top = current(); top && top->ns != Ns::html && !text_integration(*top) && !html_integration(*top);
         top = current())
      pop();
    html_start(tag, gumbo_name(tag.name), scanner);
  } else {
    foreign_push(tag, top->ns);
  }
}

void NestingModel::foreign_push(const ScannedTag& tag, Ns ns) {
  Open& open = push(tag.name, ns);
  open.misnamed = tag.misnamed;
  if (ns == Ns::math && tag.name == "annotation-xml") {
    if (const auto encoding = tag.attribute("encoding")) {
      const std::string value = ascii_lower(decode_character_references(*encoding));
      open.html_integration = value == "text/html" || value == "application/xhtml+xml";
    }
  }
  if (tag.self_closing) pop();
}

void NestingModel::push_raw(const std::string& name, ContentModel model, TagScanner& scanner) {
  push(name);
  if (model != ContentModel::plaintext) in_text_ = true;
  scanner.read_as(model);
}

void NestingModel::html_start(const ScannedTag& tag, const std::string& name, TagScanner& scanner) {
  if (frameset_) {
    frameset_start(name, scanner);
    return;
  }
  if (head_ && templates_ == 0) {
    if (name == "frameset") {
      // A frameset before any content makes the document a frameset, which holds nothing else.
      frameset_ = true;
      head_ = false;
      push(name);
      return;
    }
    if (!head_start(name)) return;
  }
  if (!open_body(name, false)) return;
  Mode now = mode();
  if (now == Mode::template_fresh && !nesting::one_of(name, {"base", "basefont", "bgsound", "link", "meta", "noframes",
                                                             "script", "style", "template", "title"})) {
    // The first element of a template (the head's elements aside) sets how the template reads
    // its content: as a table's or as a body's.
    now = Mode::body;
    if (nesting::one_of(name, {"caption", "colgroup", "tbody", "tfoot", "thead"})) now = Mode::table;
    if (name == "col") now = Mode::column_group;
    if (name == "tr") now = Mode::section;
    if (name == "td" || name == "th") now = Mode::row;
    stack_[static_cast<std::size_t>(nearest("template"))].template_mode = now;
  }
  if (name == "body" && templates_ == 0) frameset_ok_ = false;
  if (name == "frameset" && frameset_ok_ && templates_ == 0) {
    // A frameset before anything that shows takes the body's place (what is open is kept here:
    // it only counts for more).
    frameset_ = true;
    push(name);
    return;
  }
  if (name == "html" || name == "body" || name == "head" || name == "frameset") return;  // merged or ignored
  if (now == Mode::select || now == Mode::select_in_table) {
    select_start(tag, name, scanner, now);
    return;
  }
  if (now == Mode::column_group && name != "col" && name != "template") {
    if (const Open* top = current(); top && top->is("colgroup")) {
      pop();
      set_mode(Mode::table);
      html_start(tag, name, scanner);
    }
    return;
  }
  if (nesting::one_of(name, nesting::table_parts)) {
    table_start(tag, name, scanner, now);
    return;
  }
  const bool in_table = now == Mode::table || now == Mode::section || now == Mode::row;
  if (in_table && name == "table") {
    if (const int table = in_scope("table", Scope::table); table >= 0) {
      close_and_reset(table);
      html_start(tag, name, scanner);
    }
    return;
  }
  if (in_table && name == "form") {
    if (form_ || templates_ > 0) return;
    form_ = ++last_id_;  // inserted and closed at once, yet the pointer stays
    note(1);
    return;
  }
  body_start(tag, name, scanner);
}

// Before the body: a noscript of the head ends at anything the head cannot hold (a head or
// noscript start tag is ignored there), and anything but the head's elements opens the body.
// False when the tag is ignored.
bool NestingModel::head_start(const std::string& name) {
  if (after_head_ && name == "noscript") {
    head_ = false;  // after the head a noscript belongs to the body
    return true;
  }
  if (const Open* top = current(); top && top->is("noscript")) {
    if (name == "head" || name == "noscript") return false;
    if (!nesting::one_of(name, {"basefont", "bgsound", "link", "meta", "noframes", "style", "html"})) pop();
  }
  if (!nesting::one_of(name, nesting::head_elements)) head_ = false;
  return true;
}

void NestingModel::frameset_start(const std::string& name, TagScanner& scanner) {
  if (after_frameset_) {
    if (name == "noframes") push_raw(name, ContentModel::rawtext, scanner);
  } else if (name == "frameset") {
    push(name);
  } else if (name == "frame") {
    note(1);
  } else if (name == "noframes") {
    push_raw(name, ContentModel::rawtext, scanner);
  }
}

void NestingModel::table_start(const ScannedTag& tag, const std::string& name, TagScanner& scanner, Mode now) {
  const bool cell = name == "td" || name == "th";
  switch (now) {
    case Mode::cell:
    case Mode::caption: {
      const int k = now == Mode::cell
                        ? in_scope_where([](const Open& open) { return open.is("td") || open.is("th"); }, Scope::table)
                        : in_scope("caption", Scope::table);
      if (k >= 0) {
        pop_through(k);
        set_mode(now == Mode::cell ? Mode::row : Mode::table);
        html_start(tag, name, scanner);
      }
      return;
    }
    case Mode::row:
      if (cell) {
        pop_to({"tr", "template"});
        push(name);
        insert_marker();
      } else if (const int row = in_scope("tr", Scope::table); row >= 0) {
        pop_through(row);
        set_mode(Mode::section);
        html_start(tag, name, scanner);
      }
      return;
    case Mode::section:
      if (cell || name == "tr") {
        pop_to({"tbody", "tfoot", "thead", "template"});
        push("tr");
        if (cell) html_start(tag, name, scanner);
      } else if (const int section = in_scope_where(
                     [](const Open& open) {
                       return open.ns == Ns::html && nesting::one_of(open.name, nesting::table_sections);
                     },
                     Scope::table);
                 section >= 0) {
        pop_through(section);
        set_mode(Mode::table);
        html_start(tag, name, scanner);
      }
      return;
    case Mode::table:
      pop_to({"table", "template"});
      if (name == "caption") {
        push(name);
        insert_marker();
      } else if (name == "colgroup") {
        push(name);
      } else if (name == "col") {
        push("colgroup");
        note(1);
      } else if (nesting::one_of(name, nesting::table_sections)) {
        push(name);
      } else {
        push("tbody");
        html_start(tag, name, scanner);
      }
      return;
    case Mode::column_group:  // a col
      note(1);
      return;
    case Mode::body:
    case Mode::select:
    case Mode::select_in_table:
    case Mode::template_fresh: return;  // a table part outside a table is ignored
  }
}

void NestingModel::select_start(const ScannedTag& tag, const std::string& name, TagScanner& scanner, Mode now) {
  const int select = in_scope("select", Scope::select);
  if (name == "option" || name == "optgroup") {
    if (const Open* top = current(); top && top->is("option")) pop();
    if (const Open* top = current(); name == "optgroup" && top && top->is("optgroup")) pop();
    push(name);
  } else if (name == "select") {
    if (select >= 0) close_and_reset(select);
  } else if (name == "input" || name == "keygen" || name == "textarea") {
    if (select >= 0) {
      close_and_reset(select);
      html_start(tag, name, scanner);
    }
  } else if (name == "script") {
    push_raw(name, ContentModel::script_data, scanner);
  } else if (name == "template") {
    push(name);
    insert_marker();
  } else if (now == Mode::select_in_table && nesting::one_of(name, nesting::select_in_table_tags)) {
    // gumbo pops up to the select without asking whether there is one: with none (the mode
    // came from an SVG or MathML select) it pops the whole stack, and asserts.
    if (const int k = nearest("select"); k >= 0) {
      close_and_reset(k);
      html_start(tag, name, scanner);
    } else {
      refuse();
    }
  }
  // Anything else is ignored in a select.
}

void NestingModel::start_a(const ScannedTag& tag) {
  if (const int found = last_after_marker("a"); found >= 0) {
    const std::uint32_t id = list_[static_cast<std::size_t>(found)].id;
    adoption("a");
    // The earlier link itself, where the adoption left it.
    remove_entry(entry_of(id));
    if (const int open = index_of(id); open >= 0) take_off(open);
  }
  reconstruct();
  add_formatting(tag);
}

void NestingModel::body_start(const ScannedTag& tag, const std::string& name, TagScanner& scanner) {
  const auto hidden = [&] {
    const auto type = tag.attribute("type");
    return type && ascii_lower(decode_character_references(*type)) == "hidden";
  };
  if (nesting::one_of(name, nesting::spoil_frameset) && name != "isindex" && !(name == "input" && hidden()))
    frameset_ok_ = false;
  if (nesting::one_of(name, nesting::void_elements)) {
    if (name == "hr") close_p();
    if (nesting::one_of(name, nesting::reopening_void)) reconstruct();
    note(1);
  } else if (name == "isindex") {  // a form with a label and a field
    if (form_ && templates_ == 0) return;
    frameset_ok_ = false;
    close_p();
    note(3);
  } else if (nesting::one_of(name, nesting::closes_p) || name == "pre" || name == "listing") {
    close_p();
    push(name);
  } else if (nesting::is_heading(name)) {
    close_p();
    if (const Open* top = current(); top && top->ns == Ns::html && nesting::is_heading(top->name)) pop();
    push(name);
  } else if (name == "form") {
    if (form_ && templates_ == 0) return;
    close_p();
    const std::uint32_t id = push(name).id;
    if (templates_ == 0) form_ = id;
  } else if (name == "li" || name == "dd" || name == "dt") {
    close_list_item(name);
    close_p();
    push(name);
  } else if (name == "plaintext") {
    close_p();
    push_raw(name, ContentModel::plaintext, scanner);
  } else if (name == "button") {
    if (const int button = in_scope("button", Scope::plain); button >= 0) pop_through(button);
    reconstruct();
    push(name);
  } else if (name == "a") {
    start_a(tag);
  } else if (name == "nobr") {
    reconstruct();
    if (in_scope("nobr", Scope::plain) >= 0) {
      adoption("nobr");
      reconstruct();
    }
    add_formatting(tag);
  } else if (nesting::one_of(name, nesting::formatting_elements)) {
    reconstruct();
    add_formatting(tag);
  } else if (name == "applet" || name == "marquee" || name == "object") {
    reconstruct();
    push(name);
    insert_marker();
  } else if (name == "template") {
    push(name);
    insert_marker();
  } else if (name == "xmp") {
    close_p();
    reconstruct();
    push_raw(name, ContentModel::rawtext, scanner);
  } else if (name == "table") {
    if (!quirks_) close_p();  // in quirks mode, which most mail is in, a table leaves a p open
    push(name);
  } else if (nesting::one_of(name, {"iframe", "noembed", "noframes", "style"})) {
    push_raw(name, ContentModel::rawtext, scanner);
  } else if (name == "script") {
    push_raw(name, ContentModel::script_data, scanner);
  } else if (name == "title" || name == "textarea") {
    push_raw(name, ContentModel::rcdata, scanner);
  } else if (name == "option" || name == "optgroup") {
    if (const Open* top = current(); top && top->is("option")) pop();
    reconstruct();
    push(name);
  } else if (name == "rb" || name == "rtc" || name == "rp" || name == "rt") {
    if (in_scope("ruby", Scope::plain) >= 0) generate_implied(name == "rp" || name == "rt" ? "rtc" : "");
    push(name);
  } else if (name == "math" || name == "svg") {
    reconstruct();
    foreign_push(tag, name == "svg" ? Ns::svg : Ns::math);
  } else if (name == "select") {
    const Mode before = mode();
    reconstruct();
    push(name).select_in_table = before == Mode::table || before == Mode::section || before == Mode::row ||
                                 before == Mode::cell || before == Mode::caption;
  } else {
    reconstruct();
    push(name);
  }
}

// --- End tags ---

void NestingModel::end_tag(const ScannedTag& tag) {
  started_ = true;
  const std::string name = gumbo_name(tag.name);
  if (in_text_) {
    // The end tag of a raw-text element closes it, whatever the mode.
    in_text_ = false;
    if (!stack_.empty()) pop();
  } else if (foreign()) {
    foreign_end(tag, name);
  } else if (frameset_) {
    html_end(tag, name);
  } else if (head_ && templates_ == 0) {
    // Before the body every other end tag is ignored.
    const Open* top = current();
    const bool noscript = top && top->is("noscript");
    if (noscript && name == "noscript") {
      pop();
    } else if (noscript ? name == "br" : nesting::one_of(name, {"body", "html", "br"})) {
      if (noscript) pop();
      head_ = false;
      html_end(tag, name);
    } else if (!noscript && name == "head") {
      after_head_ = true;
    }
  } else {
    html_end(tag, name);
  }
}

void NestingModel::foreign_end(const ScannedTag& tag, const std::string& name) {
  for (int k = static_cast<int>(stack_.size()) - 1; k >= 0; --k) {
    const Open& open = stack_[static_cast<std::size_t>(k)];
    if (open.ns == Ns::html) break;
    if (open.name == tag.name && !tag.misnamed && !open.misnamed) {
      pop_through(k);
      return;
    }
  }
  html_end(tag, name);
}

void NestingModel::html_end(const ScannedTag& tag, const std::string& name) {
  if (frameset_) {
    if (name == "frameset" && !stack_.empty() && !after_frameset_) {
      pop();  // whatever stands on top
      if (const Open* top = current(); !top || !top->is("frameset")) after_frameset_ = true;
    }
    return;
  }
  if (!open_body(name, true)) return;
  const Mode now = mode();
  auto close_in_scope = [&](Scope scope) {
    if (const int k = in_scope(name, scope); k >= 0) pop_through(k);
  };
  if (now == Mode::select || now == Mode::select_in_table) {
    select_end(tag, name, now);
  } else if (now == Mode::template_fresh && name != "template") {
    // ignored
  } else if (now == Mode::column_group && name != "colgroup" && name != "col" && name != "template") {
    if (const Open* top = current(); top && top->is("colgroup")) {
      pop();
      set_mode(Mode::table);
      html_end(tag, name);
    }
  } else if (nesting::one_of(name, nesting::table_ends) && now != Mode::body) {
    table_end(tag, name, now);
  } else if (name == "colgroup") {
    if (const Open* top = current(); top && top->is("colgroup")) {
      pop();
      set_mode(Mode::table);
    }
  } else if (name == "br") {
    frameset_ok_ = false;
    reconstruct();
    note(1);
  } else if (name == "p") {
    if (in_scope("p", Scope::button) >= 0) {
      close_in_scope(Scope::button);
    } else {
      note(1);  // an empty paragraph
    }
  } else if (name == "li") {
    close_in_scope(Scope::list_item);
  } else if (name == "dd" || name == "dt" || nesting::one_of(name, nesting::block_ends)) {
    close_in_scope(Scope::plain);
  } else if (nesting::is_heading(name)) {
    const int k = in_scope_where([](const Open& open) { return open.ns == Ns::html && nesting::is_heading(open.name); },
                                 Scope::plain);
    if (k >= 0) pop_through(k);
  } else if (name == "form") {
    end_form();
  } else if (name == "applet" || name == "marquee" || name == "object") {
    // gumbo looks for it in table scope: past other applets, marquees and objects.
    if (const int k = in_scope(name, Scope::table); k >= 0) {
      pop_through(k);
      clear_to_marker();
    }
  } else if (name == "template") {
    close_template();
  } else if (nesting::one_of(name, nesting::formatting_elements)) {
    adoption(name);
  } else if (!nesting::one_of(name, {"body", "html", "head", "col"})) {
    any_other_end_tag(name);
  }
}

// The end tags of a table's parts, in a table's modes: each closes the part it names, or the
// part it stands in and then the one it names.
void NestingModel::table_end(const ScannedTag& tag, const std::string& name, Mode now) {
  const auto is_section = [](const Open& open) {
    return open.ns == Ns::html && nesting::one_of(open.name, nesting::table_sections);
  };
  const auto is_cell = [](const Open& open) { return open.is("td") || open.is("th"); };
  const bool section_name = nesting::one_of(name, nesting::table_sections);
  int close = -1;  // the part to close, then the end tag is read again
  switch (now) {
    case Mode::cell:
      if (in_scope(name, Scope::table) < 0) return;
      if (name == "td" || name == "th") {
        pop_through(in_scope(name, Scope::table));
        set_mode(Mode::row);
        return;
      }
      if (name == "caption") return;
      close = in_scope_where(is_cell, Scope::table);
      // gumbo closes the cell without asking whether there is one: with none (the mode came
      // from an SVG or MathML td or th) it asserts.
      if (close < 0 && (name == "table" || name == "tr" || section_name)) refuse();
      break;
    case Mode::row:
      if (name == "tr") {
        if (const int row = in_scope("tr", Scope::table); row >= 0) {
          pop_through(row);
          set_mode(Mode::section);
        }
        return;
      }
      if (name != "table" && !(section_name && in_scope(name, Scope::table) >= 0)) return;
      close = in_scope("tr", Scope::table);
      break;
    case Mode::section:
      if (section_name) {
        if (in_scope(name, Scope::table) >= 0) {
          pop_through(in_scope_where(is_section, Scope::table));
          set_mode(Mode::table);
        }
        return;
      }
      if (name != "table") return;
      close = in_scope_where(is_section, Scope::table);
      break;
    case Mode::caption:
      if (name == "caption") {
        if (const int caption = in_scope("caption", Scope::table); caption >= 0) {
          pop_through(caption);
          set_mode(Mode::table);
        }
        return;
      }
      if (name != "table") return;
      close = in_scope("caption", Scope::table);
      break;
    case Mode::table:
      if (name == "table") {
        if (const int table = in_scope("table", Scope::table); table >= 0) close_and_reset(table);
      }
      return;
    default: return;
  }
  if (close < 0) return;
  pop_through(close);
  set_mode(now == Mode::cell ? Mode::row : now == Mode::row ? Mode::section : Mode::table);
  html_end(tag, name);
}

// Whether characters at the current node would come to the rules of a table: the node is an
// SVG or MathML element where the HTML rules read text, and gumbo is in a table, its body or a
// row.
bool NestingModel::table_takes_characters() const {
  const Open* top = current();
  if (!top || top->ns == Ns::html || !(text_integration(*top) || html_integration(*top))) return false;
  const Mode now = mode();
  return now == Mode::table || now == Mode::section || now == Mode::row;
}

// After closing a cell, a row, a section or a caption gumbo takes the next mode out, whatever the
// stack holds: where the stack says otherwise (parts of a table that were SVG or MathML), that
// mode stays until an element sets another.
void NestingModel::set_mode(Mode next) {
  odd_mode_.reset();
  if (mode() != next) odd_mode_ = next;
}

void NestingModel::select_end(const ScannedTag& tag, const std::string& name, Mode now) {
  const Open* top = current();
  if (name == "option") {
    if (top && top->is("option")) pop();
  } else if (name == "optgroup") {
    if (top && top->is("option") && stack_.size() >= 2 && stack_[stack_.size() - 2].is("optgroup")) pop();
    if ((top = current()) && top->is("optgroup")) pop();
  } else if (name == "select") {
    if (const int select = in_scope("select", Scope::select); select >= 0) close_and_reset(select);
  } else if (name == "template") {
    close_template();
  } else if (now == Mode::select_in_table && nesting::one_of(name, nesting::select_in_table_tags)) {
    const int k = nearest("select");
    if (in_scope(name, Scope::table) < 0) return;
    if (k < 0) {
      refuse();  // as for the start tags
      return;
    }
    close_and_reset(k);
    html_end(tag, name);
  }
}

// --- Text ---

// Only a doctype before anything else sets the mode; gumbo reads its public and system
// identifiers against the standard's lists (a doctype alone is a tiny document to it).
void NestingModel::doctype(std::string_view markup) {
  if (!started_) {
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, markup.data(), markup.size());
    quirks_ = output->document->v.document.doc_type_quirks_mode == GUMBO_DOCTYPE_QUIRKS;
    gumbo_destroy_output(&kGumboDefaultOptions, output);
  }
  started_ = true;
}

void NestingModel::text(std::string_view text, bool cdata) {
  if (text.find_first_not_of(" \t\n\f\r") != std::string_view::npos) started_ = true;
  bool characters = false, content = false;  // anything but NULs; anything but blanks and NULs
  for (char c : text) {
    if (c == '\0') continue;
    characters = true;
    if (!is_html_space(c)) {
      content = true;
      break;
    }
  }
  if (content) frameset_ok_ = false;
  // gumbo's rules of a table take characters only with its text buffer empty (it asserts so).
  // CDATA text, which it reads by the rules of foreign content even at an integration point,
  // waits in that buffer until an element opens or closes: characters that come to a table's
  // rules before then would trip the assertion.
  if (cdata) {
    if (table_takes_characters()) cdata_pending_ = true;
    return;
  }
  if (cdata_pending_ && characters && table_takes_characters()) refuse();
  if (!characters || frameset_) return;
  if (const Open* top = current(); top && top->ns != Ns::html && !text_integration(*top) && !html_integration(*top))
    return;
  if (before_body_ && content) open_body("", false);
  if (head_ && templates_ == 0) {
    if (!content) return;  // blanks before the body stay in the head
    if (const Open* top = current(); top && top->is("noscript")) pop();
    head_ = false;
  }
  switch (mode()) {
    case Mode::select:
    case Mode::select_in_table: return;
    case Mode::table:
    case Mode::section:
    case Mode::row:
      if (content) reconstruct();  // text moved out of the table; blanks stay
      return;
    case Mode::column_group:
      if (!content) return;
      if (const Open* top = current(); top && top->is("colgroup")) pop();
      reconstruct();
      return;
    default: reconstruct();
  }
}

}  // namespace nova::html::detail
