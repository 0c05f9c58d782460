/*
 * Feeds the scanner's tokens to a model of the open elements and returns the greatest depth the
 * model reports.
 */
#include "Platform/Html/HtmlNesting.h"

#include "Platform/Html/detail/NestingModel.h"
#include "Platform/Html/detail/TagScanner.h"

namespace nova::html {

std::size_t nesting_depth(std::string_view html, std::size_t stop_above) {
  using Token = detail::TagScanner::Token;
  detail::TagScanner scanner(html);
  detail::NestingModel model;
  // Each token is applied before the next is read, because model.foreign() must reflect it when
  // the scanner goes on.
  for (Token token = scanner.next(false); token != Token::end && model.deepest() <= stop_above;
       token = scanner.next(model.foreign())) {
    switch (token) {
      case Token::start_tag: model.start_tag(scanner.tag(), scanner); break;
      case Token::end_tag: model.end_tag(scanner.tag()); break;
      case Token::text: model.text(scanner.text(), scanner.cdata()); break;
      case Token::doctype: model.doctype(scanner.text()); break;
      case Token::raw_text:
      case Token::end: break;
    }
  }
  return model.deepest();
}

}  // namespace nova::html
