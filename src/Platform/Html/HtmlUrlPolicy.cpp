/*
 * Decides on a normalized copy of the URL, never on the raw text, since the scheme and type tables
 * hold lower-case names only. url_allowed builds that copy, splits off a scheme, then applies the
 * rule for the use; whatever no rule accepts is refused.
 */
#include "Platform/Html/HtmlUrlPolicy.h"

#include "Platform/Html/detail/AsciiCase.h"
#include "Platform/Html/detail/CharacterReferences.h"

#include <array>

namespace nova::html {

namespace {

constexpr std::string_view link_schemes[] = {"http", "https", "mailto"};
constexpr std::string_view remote_schemes[] = {"http", "https"};
constexpr std::string_view data_image_types[] = {"image/png", "image/gif", "image/jpeg", "image/webp"};

template <class List>
bool one_of(std::string_view value, const List& list) {
  for (std::string_view item : list)
    if (value == item) return true;
  return false;
}

struct Parts {
  bool has_scheme = false;
  std::string_view scheme;
  std::string_view rest;  // after the colon, or the whole form without a scheme
};

// "a/b:c" has no scheme, as the slash comes first. ":x" has an empty one, which matches no table
// and is refused. The views point into `judged`, which must outlive them.
Parts split(std::string_view judged) {
  const std::size_t end = judged.find_first_of(":/\\?#");
  if (end == std::string_view::npos || judged[end] != ':') return {false, {}, judged};
  return {true, judged.substr(0, end), judged.substr(end + 1)};
}

// "//host/…" (or with backslashes) takes the page's scheme and names another host.
bool is_scheme_relative(std::string_view judged) {
  return judged.size() >= 2 && (judged[0] == '/' || judged[0] == '\\') && (judged[1] == '/' || judged[1] == '\\');
}

bool is_allowed_data_image(std::string_view rest) {
  // The type ends at the first separator: "image/png;base64,AA" gives "image/png". Without one the
  // URL is refused.
  const std::size_t end = rest.find_first_of(";,");
  if (end == std::string_view::npos) return false;
  return one_of(rest.substr(0, end), data_image_types);
}

}  // namespace

std::string url_judged_form(std::string_view url) {
  const std::string decoded = detail::decode_character_references(url);
  std::string judged;
  judged.reserve(decoded.size());
  for (char c : decoded) {
    const auto byte = static_cast<unsigned char>(c);
    // Tested as unsigned, so UTF-8 bytes from 0x80 up are kept. "java&#9;script:" comes out as
    // "javascript:".
    if (byte <= 0x20 || byte == 0x7F) continue;
    judged += detail::ascii_lower(c);
  }
  return judged;
}

bool url_allowed(std::string_view url, UrlUse use, bool allow_remote_content) {
  const std::string judged = url_judged_form(url);
  if (judged.empty()) return false;
  const Parts parts = split(judged);
  // A link needs a scheme, so "page.html" is refused here although an image may use it.
  if (use == UrlUse::link) return parts.has_scheme && one_of(parts.scheme, link_schemes);

  const bool remote_allowed = use == UrlUse::image || allow_remote_content;
  // "//host/a.png" has no scheme yet is remote, so it follows the remote rule, while "a.png"
  // passes.
  if (!parts.has_scheme) return !is_scheme_relative(judged) || remote_allowed;
  if (parts.scheme == "cid") return true;
  if (parts.scheme == "data") return is_allowed_data_image(parts.rest);
  if (one_of(parts.scheme, remote_schemes)) return remote_allowed;
  return false;
}

}  // namespace nova::html
