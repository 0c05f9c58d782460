// iCalendar text into a libical tree, read the way libical's string parser reads it but a line
// at a time, so that a text that nests too deep is dropped while it is read: libical builds a
// tree of any depth and frees it recursively, so enough levels (some 400 KB of BEGIN lines) end
// the process.
//
// The depth is the parser's own: after each line, libical's parser state tells whether the line
// opened a component, closed one or finished a top-level one. The lines come from a reader of
// our own that splits the text as libical's string reader does (at "\n", or at "\r" once no "\n"
// is left; a byte-order mark at the start is skipped), except that a line ending in "\r" is
// never cut short.
#pragma once

#include <cstddef>
#include <string_view>

typedef struct icalcomponent_impl icalcomponent;

class XbICParser {
 public:
  XbICParser() = delete;

  struct Result {
    icalcomponent* root = nullptr;  // the caller's (icalcomponent_free); null when nothing parsed
    bool too_deep = false;          // more than the limit open at once: nothing is given
  };

  // The text up to its first NUL, parsed; several top-level components come in an XROOT.
  static Result parse(std::string_view text, std::size_t nesting_limit);
};
