#include "Formats/Text/VLMMailText.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <filesystem>

namespace {

bool is_white_space(UChar32 c) { return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR; }

bool is_newline(UChar32 c) {
  return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The text without the characters that `drop` picks at either end. A byte that is not part of a
// well-formed character is never dropped.
template <class Pred>
std::string trim(std::string_view text, Pred drop) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t length = static_cast<int32_t>(text.size());
  int32_t start = 0;
  while (start < length) {
    int32_t next = start;
    UChar32 c;
    U8_NEXT(bytes, next, length, c);
    if (c < 0 || !drop(c)) break;
    start = next;
  }
  int32_t end = length;
  while (end > start) {
    int32_t previous = end;
    UChar32 c;
    U8_PREV(bytes, start, previous, c);
    if (c < 0 || !drop(c)) break;
    end = previous;
  }
  return std::string(text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
}

}  // namespace

std::string vlm_trim_white_space(std::string_view text) { return trim(text, is_white_space); }

std::string vlm_trim_newlines(std::string_view text) { return trim(text, is_newline); }

std::string vlm_lower_case(std::string_view text) {
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    // Unicode's lower case of ASCII is ASCII's own (and most mail addresses are ASCII).
    std::string out(text);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
  }
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  unicode.toLower(icu::Locale::getRoot());
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

std::string vlm_replace_all(std::string_view text, char from, char to) {
  std::string out(text);
  std::replace(out.begin(), out.end(), from, to);
  return out;
}

std::string vlm_blank_control_characters(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t length = static_cast<int32_t>(text.size());
  std::string out;
  out.reserve(text.size());
  int32_t at = 0;
  while (at < length) {
    const int32_t start = at;
    UChar32 c;
    U8_NEXT(bytes, at, length, c);
    if (c >= 0 && u_charType(c) == U_CONTROL_CHAR) {
      out += ' ';
    } else {
      out.append(text.substr(static_cast<size_t>(start), static_cast<size_t>(at - start)));
    }
  }
  return out;
}

std::string vlm_remove_all(std::string_view text, std::string_view removed) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (removed.find(c) == std::string_view::npos) out += c;
  return out;
}

std::string vlm_last_path_component(std::string_view path) {
  std::string_view rest = path;
  while (rest.size() > 1 && rest.back() == '/') rest.remove_suffix(1);
  if (rest == "/") return "/";
  const auto slash = rest.rfind('/');
  return std::string(slash == std::string_view::npos ? rest : rest.substr(slash + 1));
}

std::string vlm_path_extension(std::string_view name) {
  const std::string extension = std::filesystem::path(vlm_last_path_component(name)).extension().string();
  return extension.empty() ? extension : extension.substr(1);
}
