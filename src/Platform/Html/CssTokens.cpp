#include "Platform/Html/CssTokens.h"

#include "Platform/Html/detail/AsciiCase.h"
#include "Platform/Html/detail/CharacterReferences.h"
#include "Platform/Html/detail/Utf8.h"

namespace nova::html {

namespace {

constexpr unsigned long replacement_character = 0xFFFD;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_hex(char c) {
  const char lower = detail::ascii_lower(c);
  return is_digit(c) || (lower >= 'a' && lower <= 'f');
}

unsigned long hex_value(char c) {
  const char lower = detail::ascii_lower(c);
  return static_cast<unsigned long>(lower <= '9' ? lower - '0' : lower - 'a' + 10);
}

bool is_letter(char c) {
  const char lower = detail::ascii_lower(c);
  return lower >= 'a' && lower <= 'z';
}

// The name characters outside ASCII that the newer, narrower reading of the syntax keeps.
bool is_non_ascii_name(unsigned long cp) {
  return cp == 0xB7 || (cp >= 0xC0 && cp <= 0xD6) || (cp >= 0xD8 && cp <= 0xF6) || (cp >= 0xF8 && cp <= 0x37D) ||
         (cp >= 0x37F && cp <= 0x1FFF) || cp == 0x200C || cp == 0x200D || cp == 0x203F || cp == 0x2040 ||
         (cp >= 0x2070 && cp <= 0x218F) || (cp >= 0x2C00 && cp <= 0x2FEF) || (cp >= 0x3001 && cp <= 0xD7FF) ||
         (cp >= 0xF900 && cp <= 0xFDCF) || (cp >= 0xFDF0 && cp <= 0xFFFD) || cp >= 0x10000;
}

bool is_non_printable(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 0x01 && u <= 0x08) || u == 0x0B || (u >= 0x0E && u <= 0x1F) || u == 0x7F;
}

class Tokenizer {
 public:
  explicit Tokenizer(std::string_view text) : text_(text) {}

  std::vector<CssToken> run() {
    std::vector<CssToken> tokens;
    for (;;) {
      skip_comments();
      if (at_ >= text_.size()) return tokens;
      CssToken token;
      token.begin = at_;
      consume_token(token);
      token.end = at_;
      if (token.value.empty() && uses_text_as_value(token.type))
        token.value = std::string(text_.substr(token.begin, at_ - token.begin));
      tokens.push_back(std::move(token));
    }
  }

 private:
  static bool uses_text_as_value(CssTokenType type) {
    switch (type) {
      case CssTokenType::ident: case CssTokenType::function: case CssTokenType::at_keyword:
      case CssTokenType::hash: case CssTokenType::string: case CssTokenType::bad_string:
      case CssTokenType::url: case CssTokenType::dimension:
        return false;
      default:
        return true;
    }
  }

  char peek(std::size_t ahead = 0) const { return at_ + ahead < text_.size() ? text_[at_ + ahead] : '\0'; }
  bool has(std::size_t ahead = 0) const { return at_ + ahead < text_.size(); }

  bool is_newline_at(std::size_t pos) const {
    if (pos >= text_.size()) return false;
    const char c = text_[pos];
    return c == '\n' || c == '\r' || c == '\f';
  }
  bool is_whitespace_at(std::size_t pos) const {
    return pos < text_.size() && (text_[pos] == ' ' || text_[pos] == '\t' || is_newline_at(pos));
  }
  // The bytes of the line end or blank at `pos` (CR LF is one).
  std::size_t whitespace_length(std::size_t pos) const {
    return text_[pos] == '\r' && pos + 1 < text_.size() && text_[pos + 1] == '\n' ? 2 : 1;
  }

  // The code point at `pos` and its length in bytes; ill-formed bytes and NUL read as U+FFFD.
  std::pair<unsigned long, std::size_t> code_point_at(std::size_t pos) const {
    const auto lead = static_cast<unsigned char>(text_[pos]);
    if (lead == 0) return {replacement_character, 1};
    if (lead < 0x80) return {lead, 1};
    const std::size_t length = detail::utf8_character_length(text_, pos);
    if (length == 0) return {replacement_character, 1};
    unsigned long cp = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text_[pos + k]) & 0x3F);
    return {cp, length};
  }

  bool is_name_start_at(std::size_t pos) const {
    if (pos >= text_.size()) return false;
    const char c = text_[pos];
    if (is_letter(c) || c == '_') return true;
    const auto u = static_cast<unsigned char>(c);
    if (u == 0) return true;  // U+FFFD
    return u >= 0x80 && is_non_ascii_name(code_point_at(pos).first);
  }
  bool is_name_at(std::size_t pos) const {
    return is_name_start_at(pos) || (pos < text_.size() && (is_digit(text_[pos]) || text_[pos] == '-'));
  }
  // A backslash that is not followed by a line end (at the text's end it still is one).
  bool is_escape_at(std::size_t pos) const {
    return pos < text_.size() && text_[pos] == '\\' && !is_newline_at(pos + 1);
  }
  bool starts_name_at(std::size_t pos) const {
    if (pos >= text_.size()) return false;
    if (text_[pos] == '-') return is_name_start_at(pos + 1) || (pos + 1 < text_.size() && text_[pos + 1] == '-') ||
                                  is_escape_at(pos + 1);
    return is_name_start_at(pos) || is_escape_at(pos);
  }
  bool starts_number_at(std::size_t pos) const {
    auto digit = [&](std::size_t p) { return p < text_.size() && is_digit(text_[p]); };
    if (pos >= text_.size()) return false;
    const char c = text_[pos];
    if (c == '+' || c == '-')
      return digit(pos + 1) || (pos + 1 < text_.size() && text_[pos + 1] == '.' && digit(pos + 2));
    if (c == '.') return digit(pos + 1);
    return digit(pos);
  }

  void append_code_point(std::string& out) {
    const auto [cp, length] = code_point_at(at_);
    if (cp == replacement_character && length == 1) {
      detail::append_utf8(out, replacement_character);
    } else {
      out.append(text_.substr(at_, length));
    }
    at_ += length;
  }

  // After a backslash: the character it stands for.
  void consume_escape(std::string& out, CssToken& token) {
    if (!has()) {
      detail::append_utf8(out, replacement_character);
      token.cut_escape = true;
      return;
    }
    if (is_hex(peek())) {
      unsigned long value = 0;
      for (int digits = 0; digits < 6 && has() && is_hex(peek()); ++digits)
        value = value * 16 + hex_value(text_[at_++]);
      if (is_whitespace_at(at_)) at_ += whitespace_length(at_);
      detail::append_utf8(out, value);  // NUL, surrogates and values past U+10FFFF as U+FFFD
      return;
    }
    append_code_point(out);
  }

  std::string consume_name(CssToken& token) {
    std::string name;
    for (;;) {
      if (is_name_at(at_)) {
        append_code_point(name);
      } else if (is_escape_at(at_)) {
        ++at_;
        consume_escape(name, token);
      } else {
        return name;
      }
    }
  }

  void skip_comments() {
    while (peek() == '/' && peek(1) == '*') {
      const std::size_t close = text_.find("*/", at_ + 2);
      at_ = close == std::string_view::npos ? text_.size() : close + 2;
    }
  }

  void consume_token(CssToken& token) {
    const char c = peek();
    if (is_whitespace_at(at_)) {
      while (is_whitespace_at(at_)) ++at_;
      token.type = CssTokenType::whitespace;
      return;
    }
    switch (c) {
      case '"': case '\'': return consume_string(token);
      case '#':
        if (is_name_at(at_ + 1) || is_escape_at(at_ + 1)) {
          ++at_;
          token.type = CssTokenType::hash;
          token.value = consume_name(token);
          return;
        }
        return delim(token);
      case '(': return single(token, CssTokenType::open_paren);
      case ')': return single(token, CssTokenType::close_paren);
      case '[': return single(token, CssTokenType::open_square);
      case ']': return single(token, CssTokenType::close_square);
      case '{': return single(token, CssTokenType::open_curly);
      case '}': return single(token, CssTokenType::close_curly);
      case ',': return single(token, CssTokenType::comma);
      case ':': return single(token, CssTokenType::colon);
      case ';': return single(token, CssTokenType::semicolon);
      case '+': case '.':
        if (starts_number_at(at_)) return consume_numeric(token);
        return delim(token);
      case '-':
        if (starts_number_at(at_)) return consume_numeric(token);
        if (peek(1) == '-' && peek(2) == '>') {
          at_ += 3;
          token.type = CssTokenType::cdc;
          return;
        }
        if (starts_name_at(at_)) return consume_ident_like(token);
        return delim(token);
      case '<':
        if (text_.substr(at_, 4) == "<!--") {
          at_ += 4;
          token.type = CssTokenType::cdo;
          return;
        }
        return delim(token);
      case '@':
        if (starts_name_at(at_ + 1)) {
          ++at_;
          token.type = CssTokenType::at_keyword;
          token.value = consume_name(token);
          return;
        }
        return delim(token);
      case '\\':
        if (is_escape_at(at_)) return consume_ident_like(token);
        return delim(token);
      case 'u': case 'U':
        if (peek(1) == '+' && has(2) && (is_hex(peek(2)) || peek(2) == '?')) return consume_unicode_range(token);
        return consume_ident_like(token);
      default:
        break;
    }
    if (is_digit(c)) return consume_numeric(token);
    if (is_name_start_at(at_)) return consume_ident_like(token);
    delim(token);
  }

  void single(CssToken& token, CssTokenType type) {
    token.type = type;
    ++at_;
  }
  void delim(CssToken& token) {
    token.type = CssTokenType::delim;
    at_ += code_point_at(at_).second;
  }

  void consume_numeric(CssToken& token) {
    if (peek() == '+' || peek() == '-') ++at_;
    while (is_digit(peek())) ++at_;
    if (peek() == '.' && is_digit(peek(1))) {
      ++at_;
      while (is_digit(peek())) ++at_;
    }
    const char e = detail::ascii_lower(peek());
    if (e == 'e' && (is_digit(peek(1)) || ((peek(1) == '+' || peek(1) == '-') && is_digit(peek(2))))) {
      at_ += 2;
      while (is_digit(peek())) ++at_;
    }
    if (starts_name_at(at_)) {
      token.type = CssTokenType::dimension;
      token.value = std::string(text_.substr(token.begin, at_ - token.begin));
      token.value += consume_name(token);
    } else if (peek() == '%') {
      ++at_;
      token.type = CssTokenType::percentage;
    } else {
      token.type = CssTokenType::number;
    }
  }

  void consume_unicode_range(CssToken& token) {
    at_ += 2;  // "u+"
    int count = 0;
    while (count < 6 && is_hex(peek())) ++at_, ++count;
    bool wildcard = false;
    while (count < 6 && peek() == '?') ++at_, ++count, wildcard = true;
    if (!wildcard && peek() == '-' && is_hex(peek(1))) {
      ++at_;
      for (int digits = 0; digits < 6 && is_hex(peek()); ++digits) ++at_;
    }
    token.type = CssTokenType::unicode_range;
  }

  void consume_ident_like(CssToken& token) {
    std::string name = consume_name(token);
    if (peek() != '(') {
      token.type = CssTokenType::ident;
      token.value = std::move(name);
      return;
    }
    ++at_;
    token.value = std::move(name);
    if (detail::equal_ignoring_ascii_case(token.value, "url")) {
      std::size_t after = at_;
      while (is_whitespace_at(after)) after += whitespace_length(after);
      if (after >= text_.size() || (text_[after] != '"' && text_[after] != '\'')) return consume_url(token);
    }
    token.type = CssTokenType::function;
  }

  void consume_url(CssToken& token) {
    token.type = CssTokenType::url;
    token.value.clear();
    while (is_whitespace_at(at_)) ++at_;
    for (;;) {
      if (!has()) return;
      const char c = peek();
      if (c == ')') {
        ++at_;
        return;
      }
      if (is_whitespace_at(at_)) {
        while (is_whitespace_at(at_)) ++at_;
        if (!has()) return;
        if (peek() == ')') {
          ++at_;
          return;
        }
        return consume_bad_url(token);
      }
      if (c == '"' || c == '\'' || c == '(' || is_non_printable(c)) return consume_bad_url(token);
      if (c == '\\') {
        if (!is_escape_at(at_)) return consume_bad_url(token);
        ++at_;
        consume_escape(token.value, token);
        continue;
      }
      append_code_point(token.value);
    }
  }

  // The rest of a broken url, up to its ")" (an escaped one does not end it).
  void consume_bad_url(CssToken& token) {
    token.type = CssTokenType::bad_url;
    std::string ignored;
    while (has()) {
      if (peek() == ')') {
        ++at_;
        break;
      }
      if (is_escape_at(at_)) {
        ++at_;
        consume_escape(ignored, token);
      } else {
        ++at_;
      }
    }
    token.value.clear();
  }

  void consume_string(CssToken& token) {
    const char quote = text_[at_++];
    token.type = CssTokenType::string;
    for (;;) {
      if (!has()) return;
      const char c = peek();
      if (c == quote) {
        ++at_;
        return;
      }
      if (is_newline_at(at_)) {
        token.type = CssTokenType::bad_string;  // the line end is not part of it
        return;
      }
      if (c == '\\') {
        ++at_;
        if (!has()) {
          token.cut_escape = true;
        } else if (is_newline_at(at_)) {
          at_ += whitespace_length(at_);  // a line continued
        } else {
          consume_escape(token.value, token);
        }
        continue;
      }
      append_code_point(token.value);
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

std::vector<CssToken> css_tokens(std::string_view css) { return Tokenizer(css).run(); }

}  // namespace nova::html
