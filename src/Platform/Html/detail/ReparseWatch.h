// Watches the elements the sanitizer writes and tells when parsing the text again could build
// another tree: a start tag that the parser would take to close an element still open (a list
// item inside a list item with nothing special between, a paragraph closed by a block, a heading
// inside a heading, a link inside a link, nobr inside nobr), or content where the parser would
// move it out of a table (table parts out of place, text or other elements in a table, row or
// section). The parser itself builds such trees (content moved out of a table lands inside the
// element around the table), and so does leaving an element out from between two others.
//
// Only HTML elements that the sanitizer keeps are watched; every check costs constant time.
#pragma once

#include "Platform/Html/HtmlNode.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace nova::html::detail {

class ReparseWatch {
 public:
  // Before an element's start tag is written (void elements too).
  void start(const Node& element);
  // After the end tag of an element that `start` saw (not for void elements).
  void end();
  // Before text is written.
  void text(std::string_view text);

  bool unstable() const { return unstable_; }

 private:
  enum Category : std::uint32_t;
  static std::uint32_t categories_of(std::string_view name);
  bool open_after_last(std::uint32_t category, std::uint32_t boundary) const;

  struct Open {
    std::string_view name;
    std::uint32_t categories;
  };
  std::vector<Open> stack_;
  // For each category bit, the stack depths of the open elements in it, innermost last.
  std::vector<std::size_t> depths_[12];
  bool unstable_ = false;
};

}  // namespace nova::html::detail
