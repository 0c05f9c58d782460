// The plain text of an RTF document: the characters of its body with paragraph and line breaks
// as line feeds and tabs as tabs. Character codes written as \'hh are read in the document's ANSI
// code page (\ansicpg, Windows-1252 by default); \uN characters are taken as written and their
// fallback characters skipped (\ucN, 1 by default). Ignorable destinations (\*...), field
// instructions and the font, colour, style, information and picture tables are skipped, so that
// encapsulated HTML gives only its RTF rendering.
//
//   RtfPlainText::text("{\\rtf1\\ansi\\pard hello world}")   // "hello world"
#pragma once

#include <optional>
#include <string>
#include <string_view>

class RtfPlainText {
 public:
  // The UTF-8 text; absent when the bytes do not begin with "{\rtf".
  static std::optional<std::string> text(std::string_view rtf);
};
