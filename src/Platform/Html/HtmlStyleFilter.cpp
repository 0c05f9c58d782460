#include "Platform/Html/HtmlStyleFilter.h"

#include "Platform/Html/CssTokens.h"
#include "Platform/Html/HtmlUrlPolicy.h"
#include "Platform/Html/detail/AsciiCase.h"

#include <vector>

namespace nova::html {

namespace {

constexpr std::string_view forbidden[] = {"@import",     "expression(", "behavior",    "-moz-binding",
                                          "image-set(",  "javascript:", "vbscript:",   "livescript:"};

// The functions whose string argument is an address, as url() with a quoted one.
constexpr std::string_view address_functions[] = {"url", "src"};

// One declaration: its tokens, and its text from its first byte to the semicolon after it.
struct Declaration {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::vector<const CssToken*> tokens;
};

CssTokenType closer_of(CssTokenType open) {
  switch (open) {
    case CssTokenType::open_square: return CssTokenType::close_square;
    case CssTokenType::open_curly: return CssTokenType::close_curly;
    default: return CssTokenType::close_paren;  // "(" and functions
  }
}

bool opens_block(CssTokenType type) {
  return type == CssTokenType::function || type == CssTokenType::open_paren || type == CssTokenType::open_square ||
         type == CssTokenType::open_curly;
}

// The declarations between the semicolons that stand outside every block and function (a
// semicolon inside a string or a url is part of that token).
std::vector<Declaration> split_declarations(std::string_view css, const std::vector<CssToken>& tokens) {
  std::vector<Declaration> declarations(1);
  std::vector<CssTokenType> closers;
  for (const CssToken& token : tokens) {
    if (token.type == CssTokenType::semicolon && closers.empty()) {
      declarations.back().end = token.begin;
      declarations.push_back({token.end, 0, {}});
      continue;
    }
    if (opens_block(token.type)) {
      closers.push_back(closer_of(token.type));
    } else if (!closers.empty() && token.type == closers.back()) {
      closers.pop_back();
    }
    declarations.back().tokens.push_back(&token);
  }
  declarations.back().end = css.size();
  return declarations;
}

// A string that a line end broke, a url with a quote or a blank inside, a backslash at the end.
bool malformed(const Declaration& declaration) {
  for (const CssToken* token : declaration.tokens)
    if (token->type == CssTokenType::bad_string || token->type == CssTokenType::bad_url || token->cut_escape)
      return true;
  return false;
}

void append_judged(std::string& out, std::string_view text) {
  for (char c : text)
    if (!detail::is_html_space(c)) out += detail::ascii_lower(c);
}

// The declaration's tokens decoded, in lower case, without comments and blanks.
std::string judged_form(const Declaration& declaration) {
  std::string out;
  for (const CssToken* token : declaration.tokens) {
    switch (token->type) {
      case CssTokenType::whitespace: break;
      case CssTokenType::function: append_judged(out, token->value); out += '('; break;
      case CssTokenType::at_keyword: out += '@'; append_judged(out, token->value); break;
      case CssTokenType::hash: out += '#'; append_judged(out, token->value); break;
      case CssTokenType::url: out += "url("; append_judged(out, token->value); out += ')'; break;
      default: append_judged(out, token->value); break;
    }
  }
  return out;
}

bool is_address_function(const CssToken& token) {
  if (token.type != CssTokenType::function) return false;
  for (std::string_view name : address_functions)
    if (detail::equal_ignoring_ascii_case(token.value, name)) return true;
  return false;
}

// Every address the declaration makes a browser fetch: its url tokens, and the strings right
// inside url( and src( (nested in any blocks).
std::vector<std::string_view> addresses(const Declaration& declaration) {
  struct Open {
    CssTokenType closer;
    bool strings_are_addresses;
  };
  std::vector<std::string_view> found;
  std::vector<Open> open;
  for (const CssToken* token : declaration.tokens) {
    if (token->type == CssTokenType::url) {
      found.push_back(token->value);
    } else if (token->type == CssTokenType::string && !open.empty() && open.back().strings_are_addresses) {
      found.push_back(token->value);
    } else if (opens_block(token->type)) {
      open.push_back({closer_of(token->type), is_address_function(*token)});
    } else if (!open.empty() && token->type == open.back().closer) {
      open.pop_back();
    }
  }
  return found;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && detail::is_html_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && detail::is_html_space(text.back())) text.remove_suffix(1);
  return text;
}

// A backslash left last once the blank after it is trimmed away: written again, it would escape
// nothing.
bool ends_in_open_escape(std::string_view text) {
  std::size_t backslashes = 0;
  while (backslashes < text.size() && text[text.size() - 1 - backslashes] == '\\') ++backslashes;
  return backslashes % 2 == 1;
}

bool declaration_stays(const Declaration& declaration, bool allow_remote_content) {
  if (malformed(declaration)) return false;
  const std::string judged = judged_form(declaration);
  const std::size_t colon = judged.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  for (std::string_view word : forbidden)
    if (judged.find(word) != std::string::npos) return false;
  for (std::string_view url : addresses(declaration))
    if (!url_allowed(url, UrlUse::style_image, allow_remote_content)) return false;
  return true;
}

}  // namespace

std::string filter_style(std::string_view css, bool allow_remote_content) {
  const std::vector<CssToken> tokens = css_tokens(css);
  std::string out;
  for (const Declaration& declaration : split_declarations(css, tokens)) {
    const std::string_view text = trimmed(css.substr(declaration.begin, declaration.end - declaration.begin));
    if (text.empty() || ends_in_open_escape(text) || !declaration_stays(declaration, allow_remote_content)) continue;
    if (!out.empty()) out += "; ";
    out += text;
  }
  return out;
}

}  // namespace nova::html
