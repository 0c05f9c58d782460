/*
 * Decodes in a single pass whose output is never read again, so "&#38;colon;" yields "&colon;" and
 * not ":". An "&" that starts no known reference is copied alone, and the scan goes on at the byte
 * after it.
 */
#include "Platform/Html/detail/CharacterReferences.h"

#include "Platform/Html/detail/AsciiCase.h"

namespace nova::html::detail {

namespace {

struct Named {
  std::string_view name;  // without & and ;
  char character;
};
constexpr Named named_references[] = {{"colon", ':'}, {"tab", '\t'},   {"newline", '\n'}, {"sol", '/'},
                                      {"lpar", '('},  {"rpar", ')'},   {"period", '.'},   {"lowbar", '_'}};

// Returns -1 for a byte that is no digit in the given base, which ends the digit loop of the
// decoder.
int digit_value(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return -1;
  const char lower = ascii_lower(c);
  if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
  return -1;
}

}  // namespace

void append_utf8(std::string& out, unsigned long cp) {
  // Zero, surrogates and values past the Unicode range are replaced first, so the branches below
  // see only encodable code points.
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // U+00E9 becomes 0xC3 0xA9: the upper bits (3) go into the lead byte, the low six (0x29) into
    // the next.
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string decode_character_references(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] != '&') {
      out += text[at++];
      continue;
    }
    std::size_t next = at + 1;
    if (next < text.size() && text[next] == '#') {
      ++next;
      const bool hex = next < text.size() && ascii_lower(text[next]) == 'x';
      if (hex) ++next;
      unsigned long value = 0;
      std::size_t digits = 0;
      int digit = 0;
      while (next < text.size() && (digit = digit_value(text[next], hex)) >= 0) {
        // Stops growing once past 0x10FFFF, so a long run of digits cannot wrap round to a valid
        // code point; the remaining digits are still consumed.
        if (value <= 0x10FFFF) value = value * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
        ++next;
        ++digits;
      }
      // Without digits, as in "&#x;", `at` has not moved and the "&" is copied as plain text
      // below.
      if (digits > 0) {
        if (next < text.size() && text[next] == ';') ++next;
        append_utf8(out, value);
        at = next;
        continue;
      }
    } else {
      bool matched = false;
      for (const Named& named : named_references) {
        // substr() may return less near the end of the text, hence the size check. The semicolon
        // is required here, unlike after a number: "&colon" stays as written.
        const std::string_view candidate = text.substr(next, named.name.size() + 1);
        if (candidate.size() == named.name.size() + 1 && candidate.back() == ';' &&
            equal_ignoring_ascii_case(candidate.substr(0, named.name.size()), named.name)) {
          out += named.character;
          at = next + candidate.size();
          matched = true;
          break;
        }
      }
      if (matched) continue;
    }
    out += text[at++];
  }
  return out;
}

}  // namespace nova::html::detail
