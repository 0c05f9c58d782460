#include "Formats/Tnef/RtfPlainText.h"

#include <glib.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Destinations whose text is no part of the document's body.
constexpr std::string_view skipped_destinations[] = {
    "fonttbl",   "colortbl",  "stylesheet", "info",       "pict",           "fldinst",    "listtable",
    "listoverridetable",      "rsidtbl",    "generator",  "xmlnstbl",       "themedata",  "colorschememapping",
    "datastore", "latentstyles",            "filetbl",    "revtbl",         "objdata",
};

struct WordText {
  std::string_view word;
  std::string_view text;
};

// Control words that stand for text.
constexpr WordText word_texts[] = {
    {"par", "\n"},          {"line", "\n"},         {"row", "\n"},          {"tab", "\t"},
    {"cell", "\t"},         {"emdash", "\u2014"},   {"endash", "\u2013"},   {"lquote", "\u2018"},
    {"rquote", "\u2019"},   {"ldblquote", "\u201C"}, {"rdblquote", "\u201D"}, {"bullet", "\u2022"},
};

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void append_code_point(std::string& out, gunichar c) {
  char buffer[6];
  out.append(buffer, static_cast<std::size_t>(g_unichar_to_utf8(c, buffer)));
}

// Bytes of a code page as UTF-8; what does not convert becomes U+FFFD, byte by byte.
std::string decode_code_page(const std::string& bytes, int code_page) {
  const std::string charset = code_page == 65001 ? "UTF-8" : "CP" + std::to_string(code_page);
  auto convert = [&](const char* data, gssize size) -> std::optional<std::string> {
    gsize written = 0;
    gchar* converted = g_convert(data, size, "UTF-8", charset.c_str(), nullptr, &written, nullptr);
    if (!converted) return std::nullopt;
    std::string text(converted, written);
    g_free(converted);
    return text;
  };
  if (auto whole = convert(bytes.data(), static_cast<gssize>(bytes.size()))) return *whole;
  std::string out;
  for (char byte : bytes) {
    if (auto one = convert(&byte, 1))
      out += *one;
    else
      append_code_point(out, 0xFFFD);
  }
  return out;
}

class Reader {
 public:
  explicit Reader(std::string_view rtf) : rtf_(rtf) {}

  std::string run() {
    groups_.push_back(Group{});
    while (at_ < rtf_.size()) {
      const char c = rtf_[at_++];
      if (c == '{') {
        flush();
        groups_.push_back(groups_.back());
        fallback_left_ = 0;
      } else if (c == '}') {
        flush();
        fallback_left_ = 0;
        groups_.pop_back();
        if (groups_.size() <= 1) break;  // the document's own group is closed
      } else if (c == '\\') {
        control();
      } else if (c == '\r' || c == '\n') {
        // line breaks of the RTF text itself are no part of the document's text
      } else {
        character(c);
      }
    }
    flush();
    return std::move(out_);
  }

 private:
  struct Group {
    bool skipped = false;
    int fallback_count = 1;  // \ucN
  };

  Group& group() { return groups_.back(); }

  // One byte of text in the document's code page.
  void character(char c) {
    if (group().skipped) return;
    if (fallback_left_ > 0) {
      --fallback_left_;
      return;
    }
    pending_ += c;
  }

  void text(std::string_view text) {
    if (group().skipped) return;
    flush();
    out_ += text;
  }

  void code_point(long value) {
    if (group().skipped) return;
    flush();
    if (value < 0) value += 65536;
    const auto unit = static_cast<gunichar>(value);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (high_surrogate_) append_code_point(out_, 0xFFFD);
      high_surrogate_ = unit;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF && high_surrogate_) {
      append_code_point(out_, 0x10000 + ((high_surrogate_ - 0xD800) << 10) + (unit - 0xDC00));
      high_surrogate_ = 0;
    } else {
      if (high_surrogate_) append_code_point(out_, 0xFFFD);  // a high half without its low half
      high_surrogate_ = 0;
      append_code_point(out_, g_unichar_validate(unit) ? unit : 0xFFFD);
    }
    fallback_left_ = group().fallback_count;
  }

  void flush() {
    if (pending_.empty()) return;
    out_ += decode_code_page(pending_, code_page_);
    pending_.clear();
  }

  void control() {
    if (at_ >= rtf_.size()) return;
    const char c = rtf_[at_];
    if (!is_letter(c)) {
      ++at_;
      symbol(c);
      return;
    }
    const std::size_t start = at_;
    while (at_ < rtf_.size() && is_letter(rtf_[at_])) ++at_;
    const std::string_view word = rtf_.substr(start, at_ - start);
    std::optional<long> parameter;
    const std::size_t number = at_;
    if (at_ < rtf_.size() && rtf_[at_] == '-') ++at_;
    const std::size_t digits = at_;
    while (at_ < rtf_.size() && is_digit(rtf_[at_]) && at_ - digits < 10) ++at_;
    if (at_ > digits)
      parameter = std::strtol(std::string(rtf_.substr(number, at_ - number)).c_str(), nullptr, 10);
    else
      at_ = number;
    if (at_ < rtf_.size() && rtf_[at_] == ' ') ++at_;
    this->word(word, parameter);
  }

  void symbol(char c) {
    switch (c) {
      case '\'': {
        if (at_ + 2 > rtf_.size()) return;
        const int high = hex_value(rtf_[at_]), low = hex_value(rtf_[at_ + 1]);
        if (high < 0 || low < 0) return;
        at_ += 2;
        character(static_cast<char>(high * 16 + low));
        return;
      }
      case '*': group().skipped = true; return;
      case '{': case '}': case '\\': character(c); return;
      case '~': text("\u00A0"); return;
      case '_': text("-"); return;
      case '\r': case '\n': text("\n"); return;
      default: return;  // \- (optional hyphen) and the symbols of no text
    }
  }

  void word(std::string_view word, std::optional<long> parameter) {
    if (word == "bin") {
      // Binary data of the given length follows; it is never text.
      const long length = parameter.value_or(0);
      if (length > 0) at_ += std::min<std::size_t>(static_cast<std::size_t>(length), rtf_.size() - at_);
      return;
    }
    if (word == "ansicpg" && parameter && *parameter > 0) {
      flush();
      code_page_ = static_cast<int>(*parameter);
      return;
    }
    if (word == "uc" && parameter && *parameter >= 0) {
      group().fallback_count = static_cast<int>(std::min<long>(*parameter, 16));
      return;
    }
    if (word == "u" && parameter) {
      code_point(*parameter);
      return;
    }
    for (std::string_view destination : skipped_destinations)
      if (word == destination) {
        group().skipped = true;
        return;
      }
    for (const WordText& entry : word_texts)
      if (word == entry.word) {
        text(entry.text);
        return;
      }
  }

  std::string_view rtf_;
  std::size_t at_ = 0;
  std::vector<Group> groups_;
  std::string out_;
  std::string pending_;  // code-page bytes not yet decoded (a multi-byte character may span two \'hh)
  int code_page_ = 1252;
  int fallback_left_ = 0;
  gunichar high_surrogate_ = 0;
};

}  // namespace

std::optional<std::string> RtfPlainText::text(std::string_view rtf) {
  std::size_t start = 0;
  while (start < rtf.size() && (rtf[start] == ' ' || rtf[start] == '\r' || rtf[start] == '\n' || rtf[start] == '\t'))
    ++start;
  if (rtf.substr(start, 5) != "{\\rtf") return std::nullopt;
  return Reader(rtf.substr(start)).run();
}
