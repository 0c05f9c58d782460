#include "Platform/Html/detail/TagScanner.h"

#include "Platform/Html/detail/AsciiCase.h"

namespace nova::html::detail {

namespace {

constexpr std::size_t npos = std::string_view::npos;

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool starts_with_at(std::string_view text, std::size_t at, std::string_view prefix, bool ignore_case = false) {
  if (at > text.size() || text.size() - at < prefix.size()) return false;
  const std::string_view here = text.substr(at, prefix.size());
  return ignore_case ? equal_ignoring_ascii_case(here, prefix) : here == prefix;
}

// Past the next ">" from `at` (the end of a bogus comment or a doctype), or the end.
std::size_t past_next_gt(std::string_view html, std::size_t at) {
  const std::size_t gt = html.find('>', at);
  return gt == npos ? html.size() : gt + 1;
}

// Past the end of a comment whose text starts at `at` (right after "<!--"): "-->", "--!>", or
// at once for "<!-->" and "<!--->".
std::size_t past_comment(std::string_view html, std::size_t at) {
  if (starts_with_at(html, at, ">")) return at + 1;
  if (starts_with_at(html, at, "->")) return at + 2;
  const std::size_t plain = html.find("-->", at);
  const std::size_t bang = html.find("--!>", at);
  if (plain == npos && bang == npos) return html.size();
  return plain <= bang ? plain + 3 : bang + 4;
}

}  // namespace

std::optional<std::string_view> ScannedTag::attribute(std::string_view wanted) const {
  for (const ScannedAttribute& attribute : attributes)
    if (equal_ignoring_ascii_case(attribute.name, wanted)) return attribute.value;
  return std::nullopt;
}

bool TagScanner::text_has_content() const {
  for (char c : text_)
    if (!is_html_space(c) && c != '\0') return true;
  return false;
}

void TagScanner::read_as(ContentModel model) {
  raw_ = model;
  raw_name_ = tag_.name;
}

// The first "<" at or after `at` that opens markup (a tag, an end tag, a comment or declaration,
// a processing instruction); the end when there is none.
std::size_t TagScanner::markup_at(std::size_t at) const {
  while ((at = html_.find('<', at)) != npos) {
    if (at + 1 >= html_.size()) return html_.size();
    const char next = html_[at + 1];
    if (is_alpha(next) || next == '/' || next == '!' || next == '?') return at;
    ++at;
  }
  return html_.size();
}

TagScanner::Token TagScanner::next(bool foreign) {
  bool misnamed = false;  // right after "</>"
  cdata_ = false;
  if (raw_) {
    const ContentModel model = *raw_;
    raw_.reset();
    std::size_t end = html_.size();
    if (model == ContentModel::rcdata || model == ContentModel::rawtext) end = raw_text_end(at_);
    if (model == ContentModel::script_data) end = script_data_end(at_);
    text_ = html_.substr(at_, end - at_);
    at_ = end;
    if (!text_.empty()) return Token::raw_text;
  }
  const std::size_t size = html_.size();
  while (at_ < size) {
    if (html_[at_] != '<') {
      const std::size_t end = markup_at(at_);
      text_ = html_.substr(at_, end - at_);
      at_ = end;
      return Token::text;
    }
    const char next = at_ + 1 < size ? html_[at_ + 1] : '\0';
    if (is_alpha(next)) {
      const std::size_t after = read_tag(at_ + 1, false);
      tag_.misnamed = misnamed;
      at_ = after == npos ? size : after;
      return after == npos ? Token::end : Token::start_tag;
    }
    if (next == '/') {
      const char first = at_ + 2 < size ? html_[at_ + 2] : '\0';
      if (is_alpha(first)) {
        const std::size_t after = read_tag(at_ + 2, true);
        tag_.misnamed = misnamed;
        at_ = after == npos ? size : after;
        return after == npos ? Token::end : Token::end_tag;
      }
      if (first == '>') {
        at_ += 3;
        misnamed = true;
        continue;
      } else if (at_ + 2 >= size) {
        text_ = html_.substr(at_);
        at_ = size;
        return Token::text;
      } else {
        at_ = past_next_gt(html_, at_ + 2);
        misnamed = false;
      }
      continue;
    }
    if (next == '!') {
      misnamed = false;
      if (starts_with_at(html_, at_ + 2, "--")) {
        at_ = past_comment(html_, at_ + 4);
      } else if (foreign && starts_with_at(html_, at_ + 2, "[CDATA[")) {
        const std::size_t start = at_ + 9;
        const std::size_t close = html_.find("]]>", start);
        text_ = html_.substr(start, (close == npos ? size : close) - start);
        at_ = close == npos ? size : close + 3;
        if (!text_.empty()) {
          cdata_ = true;
          return Token::text;
        }
      } else if (starts_with_at(html_, at_ + 2, "doctype", true)) {
        const std::size_t start = at_;
        at_ = past_next_gt(html_, at_ + 2);
        text_ = html_.substr(start, at_ - start);
        return Token::doctype;
      } else {
        at_ = past_next_gt(html_, at_ + 2);  // a bogus comment
      }
      continue;
    }
    if (next == '?') {
      misnamed = false;
      at_ = past_next_gt(html_, at_ + 1);
      continue;
    }
    // A "<" that opens nothing is text.
    const std::size_t end = markup_at(at_ + 1);
    text_ = html_.substr(at_, end - at_);
    at_ = end;
    return Token::text;
  }
  return Token::end;
}

// Reads the tag whose name starts at `at`; past its ">", or npos when the text ends inside it.
std::size_t TagScanner::read_tag(std::size_t at, bool end) {
  tag_.end = end;
  tag_.self_closing = false;
  tag_.name.clear();
  tag_.attributes.clear();
  const std::size_t size = html_.size();
  std::size_t p = at;
  for (; p < size; ++p) {
    const char c = html_[p];
    if (is_html_space(c) || c == '/' || c == '>') break;
    if (c == '\0') {
      tag_.name += "\xEF\xBF\xBD";
    } else {
      tag_.name += ascii_lower(c);
    }
  }
  auto is_blank = [&](std::size_t k) { return is_html_space(html_[k]); };
  while (true) {
    // Before an attribute name.
    while (p < size && is_blank(p)) ++p;
    if (p >= size) return npos;
    if (html_[p] == '>') return p + 1;
    if (html_[p] == '/') {
      ++p;
      if (p < size && html_[p] == '>') {
        tag_.self_closing = true;
        return p + 1;
      }
      continue;  // a solidus that closes nothing counts as a blank
    }
    // The name (a "=" here is its first character).
    const std::size_t name_start = p++;
    while (p < size && !is_blank(p) && html_[p] != '/' && html_[p] != '>' && html_[p] != '=') ++p;
    const std::string_view name = html_.substr(name_start, p - name_start);
    while (p < size && is_blank(p)) ++p;
    if (p >= size) return npos;
    if (html_[p] != '=') {
      tag_.attributes.push_back({name, {}});
      continue;
    }
    ++p;
    while (p < size && is_blank(p)) ++p;
    if (p >= size) return npos;
    const char quote = html_[p];
    if (quote == '"' || quote == '\'') {
      const std::size_t close = html_.find(quote, p + 1);
      if (close == npos) return npos;
      tag_.attributes.push_back({name, html_.substr(p + 1, close - p - 1)});
      p = close + 1;
    } else if (quote == '>') {
      tag_.attributes.push_back({name, {}});
      return p + 1;
    } else {
      const std::size_t value_start = p;
      while (p < size && !is_blank(p) && html_[p] != '>') ++p;
      tag_.attributes.push_back({name, html_.substr(value_start, p - value_start)});
    }
  }
}

// Whether an end tag of the raw-text element starts at `at`: "</", its name without ASCII case,
// and a blank, "/" or ">".
bool TagScanner::appropriate_end_tag_at(std::size_t at) const {
  if (!starts_with_at(html_, at, "</") || !starts_with_at(html_, at + 2, raw_name_, true)) return false;
  const std::size_t after = at + 2 + raw_name_.size();
  if (after >= html_.size()) return false;
  const char c = html_[after];
  return is_html_space(c) || c == '/' || c == '>';
}

// Where the text of an RCDATA or RAWTEXT element ends: at its end tag, or at the end.
std::size_t TagScanner::raw_text_end(std::size_t from) const {
  std::size_t at = from;
  while ((at = html_.find("</", at)) != npos) {
    if (appropriate_end_tag_at(at)) return at;
    ++at;
  }
  return html_.size();
}

// Where a script's text ends. "<!--" escapes the text, and "<script" inside the escaped text
// escapes it twice: its "</script>" then ends only the inner escape, not the script.
std::size_t TagScanner::script_data_end(std::size_t from) const {
  enum class State { data, escaped, escaped_dash, escaped_dash_dash, twice, twice_dash, twice_dash_dash };
  State state = State::data;
  const std::size_t size = html_.size();
  // Past the letters of a tag name at `at`, and whether they spell "script" followed by a blank,
  // "/" or ">".
  auto script_name_at = [&](std::size_t at, std::size_t& after) {
    after = at;
    while (after < size && is_alpha(html_[after])) ++after;
    if (after >= size) return false;
    const char c = html_[after];
    return equal_ignoring_ascii_case(html_.substr(at, after - at), "script") &&
           (is_html_space(c) || c == '/' || c == '>');
  };
  std::size_t p = from;
  while (p < size) {
    const char c = html_[p];
    switch (state) {
      case State::data:
        if (c == '<' && appropriate_end_tag_at(p)) return p;
        if (c == '<' && starts_with_at(html_, p, "<!--")) {
          state = State::escaped_dash_dash;
          p += 4;
          continue;
        }
        break;
      case State::escaped:
      case State::escaped_dash:
      case State::escaped_dash_dash:
        if (c == '<') {
          if (appropriate_end_tag_at(p)) return p;
          std::size_t after = p + 1;
          state = State::escaped;
          if (p + 1 < size && is_alpha(html_[p + 1])) {
            if (script_name_at(p + 1, after)) state = State::twice;
            p = after;
            continue;
          }
        } else if (c == '-') {
          state = state == State::escaped ? State::escaped_dash : State::escaped_dash_dash;
        } else if (c == '>' && state == State::escaped_dash_dash) {
          state = State::data;
        } else {
          state = State::escaped;
        }
        break;
      case State::twice:
      case State::twice_dash:
      case State::twice_dash_dash:
        if (c == '<') {
          state = State::twice;
          if (p + 1 < size && html_[p + 1] == '/') {
            std::size_t after = p + 2;
            if (script_name_at(p + 2, after)) state = State::escaped;
            p = after;
            continue;
          }
        } else if (c == '-') {
          state = state == State::twice ? State::twice_dash : State::twice_dash_dash;
        } else if (c == '>' && state == State::twice_dash_dash) {
          state = State::data;
        } else {
          state = State::twice;
        }
        break;
    }
    ++p;
  }
  return size;
}

}  // namespace nova::html::detail
