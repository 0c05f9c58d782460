// How deeply a text nests its elements, found without parsing it. gumbo's tree building costs
// time that grows with the square of the nesting depth (a hundred thousand nested divs take
// minutes), so mail is measured first and only parsed when it nests no deeper than a bound.
//
//   if (nesting_depth(html, 512) > 512) ...   // show its text instead (HtmlText.h)
//
// One pass over the text with the tokenizer's rules (tags and their quoted attributes, void
// elements, self-closing syntax in SVG and MathML, comments, CDATA, the raw text of script,
// style, textarea, title and the like, plaintext) and the tree builder's rules reduced to the
// stack of open elements (detail/NestingModel.h): the result is never less than the depth of
// the tree Document::parse builds, and close to it on real mail. It counts the elements of the
// body (or the head): "<div><p>x" nests 2 deep, the html, head and body elements not counted.
//
// Text that gumbo cannot build at all, for it trips one of the assertions that Debian's gumbo
// is built with and that end the process (a table's rules handed characters while CDATA text
// waits in its buffer; a select or a cell in a table that is an SVG or MathML element, left to
// close), reads as nested without bound: unbuildable_nesting, more than any bound.
#pragma once

#include <cstddef>
#include <limits>
#include <string_view>

namespace nova::html {

inline constexpr std::size_t unbuildable_nesting = std::numeric_limits<std::size_t>::max();

// The nesting depth of the text; once it passes `stop_above` the reading stops and the depth
// found so far (more than `stop_above`) is the result.
std::size_t nesting_depth(std::string_view html, std::size_t stop_above = std::numeric_limits<std::size_t>::max());

}  // namespace nova::html
