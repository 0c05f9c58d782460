// HTML's tree construction reduced to what decides how deep the tree gets: the stack of open
// elements and the list of active formatting elements, fed with the tokens of a TagScanner, as
// gumbo would see them: HTML5's rules as gumbo follows them (scripting off, menuitem void, the
// quirks mode of a leading doctype) and gumbo's own ways where they part from the standard (an
// element whose name it does not know matches the end tag of any other such name; SVG and
// MathML elements named like table parts set its mode; and so on, each told where it is
// handled). The elements' names are kept, nothing else.
//
// Every open element keeps its depth in the tree, for an element can leave the stack while what
// is open inside it stays (a form closed under an open div), and an element can move (a block
// that a misnested formatting element closes around). Where the rules are reduced, the
// reduction counts deeper than gumbo builds, never less: formatting elements that wait to be
// reopened count as open, an element moved out of a table is counted where it stands on the
// stack, content that moves up is counted where it was. The tests check that the deepest the
// model gets is never less than the depth of gumbo's tree, on the fixtures' mail and on
// generated tag soup of every kind of element.
#pragma once

#include "Platform/Html/detail/TagScanner.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nova::html::detail {

class NestingModel {
 public:
  // The tokens of the scanner, in order. A start tag may tell the scanner to read what follows
  // as raw text.
  void start_tag(const ScannedTag& tag, TagScanner& scanner);
  void end_tag(const ScannedTag& tag);
  // Text, or the text of a CDATA section.
  void text(std::string_view text, bool cdata = false);
  void doctype(std::string_view markup);
  // Whether the current node is an SVG or MathML element (where the tokenizer reads CDATA).
  bool foreign() const;
  // The deepest element so far: 1 for an element of the body (or the head), and so on. The
  // largest std::size_t once the text was found to be one gumbo cannot build (see refuse).
  std::size_t deepest() const { return deepest_; }

 private:
  enum class Ns : std::uint8_t { html, svg, math };
  enum class Scope { plain, list_item, button, table, select };
  enum class Mode { body, select, select_in_table, table, section, row, cell, caption, column_group, template_fresh };

  struct Open {
    std::string name;
    Ns ns = Ns::html;
    std::uint32_t id = 0;
    bool formatting = false;                    // it has an entry in the list of active formatting elements
    std::size_t depth = 0;                      // its depth in the tree (an element of the body is 1)
    std::size_t reach = 0;                      // the depth of the deepest element inside it so far
    bool html_integration = false;              // a MathML annotation-xml whose encoding is HTML
    Mode template_mode = Mode::template_fresh;  // for a template: how it reads its content
    bool misnamed = false;                      // see ScannedTag::misnamed
    bool select_in_table = false;               // for a select: opened in a table
    int mode_at = -1;                           // the entry at or below that sets the mode, if any
    bool is(std::string_view html_name) const { return ns == Ns::html && name == html_name; }
  };
  struct Entry {
    bool marker = false;
    std::string name;
    std::string attributes;  // the identity of the element for the limit of three alike
    std::uint32_t id = 0;    // the open element it stands for, while `open`
    bool open = false;       // else it waits to be reopened
  };

  // The tree construction's rules.
  void html_start(const ScannedTag& tag, const std::string& name, TagScanner& scanner);
  bool head_start(const std::string& name);
  void frameset_start(const std::string& name, TagScanner& scanner);
  void body_start(const ScannedTag& tag, const std::string& name, TagScanner& scanner);
  void table_start(const ScannedTag& tag, const std::string& name, TagScanner& scanner, Mode mode);
  void select_start(const ScannedTag& tag, const std::string& name, TagScanner& scanner, Mode mode);
  void push_raw(const std::string& name, ContentModel model, TagScanner& scanner);
  void foreign_push(const ScannedTag& tag, Ns ns);
  void start_a(const ScannedTag& tag);
  void html_end(const ScannedTag& tag, const std::string& name);
  void select_end(const ScannedTag& tag, const std::string& name, Mode mode);
  void table_end(const ScannedTag& tag, const std::string& name, Mode mode);
  void foreign_end(const ScannedTag& tag, const std::string& name);
  void end_form();
  void adoption(const std::string& subject);
  void any_other_end_tag(const std::string& name);
  void close_p();
  void close_list_item(const std::string& name);
  void generate_implied(std::string_view except);
  Mode mode() const;
  bool table_takes_characters() const;
  static bool sets_mode(const Open& open);
  void relink(std::size_t from);

  // The stack.
  Open& push(std::string_view name, Ns ns = Ns::html);
  void pop(bool close_cells = true);
  void pop_through(int index, bool close_cells = true);
  void close_template();
  void close_and_reset(int index);
  void reset();
  void set_mode(Mode next);
  bool open_body(std::string_view name, bool end);
  void pop_to(std::initializer_list<std::string_view> context);
  void take_off(int index);
  const Open* current() const;
  int index_of(std::uint32_t id) const;
  int nearest(std::string_view html_name) const;
  template <class Match>
  int in_scope_where(Match match, Scope scope) const;
  int in_scope(std::string_view html_name, Scope scope) const;
  bool in_scope_at(int index) const;
  static bool special(const Open& open);
  static bool boundary(const Open& open, Scope scope);
  static bool text_integration(const Open& open);
  static bool html_integration(const Open& open);

  // The list of active formatting elements.
  void reconstruct();
  void add_formatting(const ScannedTag& tag);
  void remove_entry(int index);
  int entry_of(std::uint32_t id) const;
  int last_after_marker(std::string_view name) const;
  void insert_marker();
  void clear_to_marker();

  void refuse();

  std::size_t depth() const;
  void note(std::size_t leaf);
  void hand_down(std::size_t index);

  std::vector<Open> stack_;
  std::vector<Entry> list_;
  std::size_t waiting_ = 0;  // entries of the list whose element is not open
  std::uint32_t last_id_ = 0;
  std::size_t deepest_ = 0;
  bool in_text_ = false;       // a raw-text element is open: its end tag closes it
  bool head_ = true;           // nothing has opened the body yet
  bool after_head_ = false;    // the head was closed by its end tag
  bool frameset_ = false;      // the document is a frameset
  bool after_frameset_ = false;  // and its outermost frameset has ended
  bool frameset_ok_ = true;    // nothing shows yet: a frameset would take the body's place
  bool before_body_ = false;   // gumbo thinks the body is not open yet (see reset)
  std::optional<Mode> odd_mode_;  // the mode gumbo took from a foreign element (see reset)
  bool body_open_ = true;         // gumbo's body element is on its stack
  bool quirks_ = true;            // the document is in quirks mode (it has no doctype to say otherwise)
  bool started_ = false;          // a token other than blanks came
  std::size_t templates_ = 0;  // templates open
  std::uint32_t form_ = 0;     // the form element pointer: the form that later forms nest in, if any
  bool cdata_pending_ = false;  // CDATA text waits in gumbo's text buffer at an integration point in a table
};

template <class Match>
inline int NestingModel::in_scope_where(Match match, Scope scope) const {
  for (int k = static_cast<int>(stack_.size()) - 1; k >= 0; --k) {
    const Open& open = stack_[static_cast<std::size_t>(k)];
    if (match(open)) return k;
    if (boundary(open, scope)) return -1;
  }
  return -1;
}

}  // namespace nova::html::detail
