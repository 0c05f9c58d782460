// The selectors the HTML layer understands: one compound of simple selectors, any of
//   div        an element of that type (ASCII case ignored)
//   .quote     an element whose class list holds "quote"
//   #main      an element whose id is "main"
//   [src=x]    an element whose attribute (name without ASCII case) has that exact value; the
//              value bare, or quoted with ' or "; the value of `type` is compared without ASCII
//              case, as browsers compare it in HTML documents ("blockquote[type=cite]" finds
//              type="CITE")
// written one after the other without blanks ("img.inline[alt='a b']"); no combinators.
#pragma once

#include "Platform/Html/HtmlNode.h"

#include <string>
#include <string_view>
#include <vector>

namespace nova::html {

class Selector {
 public:
  // Throws HtmlError (invalid_selector) for text outside the forms above.
  static Selector parse(std::string_view text);

  bool matches(const Node& node) const;

 private:
  struct AttributeTest {
    std::string name;
    std::string value;
    bool ignore_case = false;  // of the value
  };
  std::string type_;
  std::vector<std::string> classes_;
  std::vector<AttributeTest> attributes_;  // the id test among them
};

// The elements at or below `root` that match, in document order.
std::vector<Node*> select(Node& root, const Selector& selector);
// The first of them; nullptr when none matches.
Node* select_first(Node& root, const Selector& selector);

}  // namespace nova::html
