// CSS text cut into the tokens a browser's CSS tokenizer makes of it, so that what a style holds
// is judged as the browser reads it: comments are skipped (they are no token), but only where
// the tokenizer sees them, never inside a string or an unquoted url(); escapes are decoded in
// names, strings and urls; "url(" spelled in any case or with escapes, and not followed by a
// quote, makes one url token of everything up to its ")".
//
// Line ends are LF, CR LF, CR and FF. Outside ASCII only the letters that every reading of the
// syntax counts as name characters continue a name, so that no name runs further than in any
// browser (a name that ran on could swallow a "url(" that a browser sees). "u+" with a hex
// digit or "?" after it starts a unicode range, as in the engines that still have that token.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace nova::html {

enum class CssTokenType {
  ident,
  function,    // a name right before "(": the "(" is part of the token
  at_keyword,
  hash,
  string,
  bad_string,  // a string that a line end cut off
  url,         // an unquoted url( … )
  bad_url,     // an unquoted url( … ) holding a quote, "(", a blank before its end or a control
  delim,
  number,
  percentage,
  dimension,
  unicode_range,
  whitespace,
  cdo,  // "<!--"
  cdc,  // "-->"
  colon,
  semicolon,
  comma,
  open_square,
  close_square,
  open_paren,
  close_paren,
  open_curly,
  close_curly,
};

struct CssToken {
  CssTokenType type = CssTokenType::delim;
  std::size_t begin = 0;  // the token's bytes in the text, comments before it not included
  std::size_t end = 0;
  // Decoded: the name of an ident, a function (without its "("), an at-keyword (without "@")
  // or a hash (without "#"); what a string or a url holds (without quotes or "url(" and ")");
  // the number and the unit of a dimension. Any other token as written.
  std::string value;
  bool cut_escape = false;  // a backslash that the text ends right after
};

std::vector<CssToken> css_tokens(std::string_view css);

}  // namespace nova::html
