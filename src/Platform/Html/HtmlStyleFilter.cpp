#include "Platform/Html/HtmlStyleFilter.h"

#include "Platform/Html/HtmlUrlPolicy.h"
#include "Platform/Html/detail/AsciiCase.h"
#include "Platform/Html/detail/CharacterReferences.h"

#include <vector>

namespace nova::html {

namespace {

constexpr std::string_view forbidden[] = {"@import",     "expression(", "behavior",    "-moz-binding",
                                          "image-set(",  "javascript:", "vbscript:",   "livescript:"};

struct Declaration {
  std::string_view text;
  bool malformed = false;
};

bool is_hex(char c) {
  const char lower = detail::ascii_lower(c);
  return (c >= '0' && c <= '9') || (lower >= 'a' && lower <= 'f');
}

// The declarations between the semicolons that stand outside strings, comments and brackets.
std::vector<Declaration> split_declarations(std::string_view css) {
  std::vector<Declaration> declarations;
  std::size_t start = 0;
  int depth = 0;
  bool malformed = false;
  std::size_t at = 0;
  auto finish = [&](std::size_t end) {
    declarations.push_back({css.substr(start, end - start), malformed});
    malformed = false;
  };
  while (at < css.size()) {
    const char c = css[at];
    if (c == '/' && at + 1 < css.size() && css[at + 1] == '*') {
      const std::size_t close = css.find("*/", at + 2);
      at = close == std::string_view::npos ? css.size() : close + 2;
    } else if (c == '"' || c == '\'') {
      ++at;
      while (at < css.size() && css[at] != c) {
        if (css[at] == '\\') {
          ++at;
        } else if (css[at] == '\n' || css[at] == '\r' || css[at] == '\f') {
          malformed = true;  // CSS ends a string at a line end: the declaration is invalid
          break;
        }
        ++at;
      }
      if (at < css.size() && css[at] == c) ++at;
    } else if (c == '\\') {
      if (at + 1 >= css.size()) malformed = true;
      at += 2;
    } else if (c == '(' || c == '[' || c == '{') {
      ++depth;
      ++at;
    } else if (c == ')' || c == ']' || c == '}') {
      if (depth > 0) --depth;
      ++at;
    } else if (c == ';' && depth == 0) {
      finish(at);
      start = ++at;
    } else {
      ++at;
    }
  }
  finish(css.size());
  return declarations;
}

// Comments removed, escapes decoded, letters lower case, blanks removed.
std::string judged_form(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (c == '/' && at + 1 < text.size() && text[at + 1] == '*') {
      const std::size_t close = text.find("*/", at + 2);
      at = close == std::string_view::npos ? text.size() : close + 2;
      continue;
    }
    if (c == '\\' && at + 1 < text.size()) {
      ++at;
      if (is_hex(text[at])) {
        unsigned long value = 0;
        std::size_t digits = 0;
        while (at < text.size() && digits < 6 && is_hex(text[at])) {
          const char h = detail::ascii_lower(text[at]);
          value = value * 16 + static_cast<unsigned long>(h <= '9' ? h - '0' : h - 'a' + 10);
          ++at;
          ++digits;
        }
        if (at < text.size() && detail::is_html_space(text[at])) ++at;
        std::string decoded;
        detail::append_utf8(decoded, value);
        for (char d : decoded)
          if (!detail::is_html_space(d)) out += detail::ascii_lower(d);
      } else {
        if (text[at] != '\n' && !detail::is_html_space(text[at])) out += detail::ascii_lower(text[at]);
        ++at;
      }
      continue;
    }
    if (!detail::is_html_space(c)) out += detail::ascii_lower(c);
    ++at;
  }
  return out;
}

// Every url( … ) argument of a judged declaration, quotes removed.
std::vector<std::string_view> url_arguments(std::string_view judged) {
  std::vector<std::string_view> found;
  std::size_t at = 0;
  while ((at = judged.find("url(", at)) != std::string_view::npos) {
    at += 4;
    std::size_t end = at;
    char quote = 0;
    if (end < judged.size() && (judged[end] == '"' || judged[end] == '\'')) quote = judged[end++];
    const std::size_t begin = end;
    while (end < judged.size() && judged[end] != (quote ? quote : ')')) ++end;
    found.push_back(judged.substr(begin, end - begin));
    at = end;
  }
  return found;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && detail::is_html_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && detail::is_html_space(text.back())) text.remove_suffix(1);
  return text;
}

bool ends_in_open_escape(std::string_view text) {
  std::size_t backslashes = 0;
  while (backslashes < text.size() && text[text.size() - 1 - backslashes] == '\\') ++backslashes;
  return backslashes % 2 == 1;
}

bool declaration_stays(std::string_view text, bool allow_remote_content) {
  const std::string judged = judged_form(text);
  const std::size_t colon = judged.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  for (std::string_view word : forbidden)
    if (judged.find(word) != std::string::npos) return false;
  for (std::string_view url : url_arguments(judged))
    if (!url_allowed(url, UrlUse::style_image, allow_remote_content)) return false;
  return true;
}

}  // namespace

std::string filter_style(std::string_view css, bool allow_remote_content) {
  std::string out;
  for (const Declaration& declaration : split_declarations(css)) {
    const std::string_view text = trimmed(declaration.text);
    if (text.empty() || declaration.malformed || ends_in_open_escape(text)) continue;
    if (!declaration_stays(text, allow_remote_content)) continue;
    if (!out.empty()) out += "; ";
    out += text;
  }
  return out;
}

}  // namespace nova::html
