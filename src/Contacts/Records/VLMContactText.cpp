#include "Contacts/Records/VLMContactText.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace {

bool is_white_space(UChar32 c) { return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR; }

// The code point that starts at `at`, or a negative value for bytes that are not UTF-8.
UChar32 code_point_at(const std::string& text, int32_t& at) {
  UChar32 c = 0;
  U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), at, static_cast<int32_t>(text.size()), c);
  return c;
}

bool is_ascii(const std::string& text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

std::string vlm_trim_white_space(const std::string& text) {
  if (is_ascii(text)) {  // the blank and the tab are the only ASCII white space here
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
  }
  const auto length = static_cast<int32_t>(text.size());
  int32_t start = 0;
  while (start < length) {
    int32_t next = start;
    const UChar32 c = code_point_at(text, next);
    if (c < 0 || !is_white_space(c)) break;
    start = next;
  }
  int32_t end = start;  // one past the last code point that is not white space
  for (int32_t at = start; at < length;) {
    const UChar32 c = code_point_at(text, at);
    if (c < 0 || !is_white_space(c)) end = at;
  }
  return text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

std::string vlm_lower_case(const std::string& text) {
  if (is_ascii(text)) {  // Unicode's mapping of ASCII is ASCII's own
    std::string lower = text;
    for (char& c : lower) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    }
    return lower;
  }
  const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
  std::string round_trip;
  unicode.toUTF8String(round_trip);
  if (round_trip != text) {  // not UTF-8: ill-formed bytes would have been replaced
    std::string lower = text;
    for (char& c : lower) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    }
    return lower;
  }
  icu::UnicodeString lower = unicode;
  lower.toLower(icu::Locale::getRoot());
  std::string out;
  lower.toUTF8String(out);
  return out;
}

std::string vlm_normalised_mail(const std::string& mail) { return vlm_lower_case(vlm_trim_white_space(mail)); }
