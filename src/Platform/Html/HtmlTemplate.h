// Pages filled from templates in one pass: every token (a placeholder such as "#TITLEX#", or a
// literal such as "icons8-star.svg") is looked for in the template's own text only, left to
// right, and replaced where it stands; the text put in is never searched again. A subject that
// reads "#SNIPPETX#" therefore shows as written, not as the snippet.
//
//   TemplateValues values;
//   values.set("#TITLEX#", escape_html(subject)).set("#COUNT_MESSAGES#", "3");
//   std::string page = values.fill(template_text);
//
// A page made of pieces is filled from the inside out: each piece is filled on its own, and the
// finished pieces are values of the template that holds them. The values are text as it is to
// stand in the page: escaping is the caller's.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nova::html {

class TemplateValues {
 public:
  // The value of a token (not empty); setting a token again replaces its value.
  TemplateValues& set(std::string token, std::string value);
  bool empty() const { return entries_.empty(); }

  // The template with every occurrence of every token replaced by its value. Where two tokens
  // could start at the same place, the one set first is taken.
  std::string fill(std::string_view text) const;

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

}  // namespace nova::html
