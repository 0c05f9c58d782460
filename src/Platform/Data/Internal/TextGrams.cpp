#include "Platform/Data/Internal/TextGrams.h"

#include <algorithm>

namespace nova::data::detail {

namespace {

constexpr char marker = '\x01';     // starts the tokens of single characters and of pairs
constexpr char separator = '\x02';  // between the parts of a document

// The characters of a valid UTF-8 text (the folded texts are).
std::vector<std::string_view> characters(std::string_view text) {
  std::vector<std::string_view> out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = 1;
    while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

// An FTS5 string: in double quotes, quotes doubled.
void append_quoted(std::string& out, std::string_view token) {
  out += '"';
  for (char c : token) {
    out += c;
    if (c == '"') out += '"';
  }
  out += '"';
}

}  // namespace

std::string text_grams_document(const std::vector<std::string_view>& texts) {
  std::string doc;
  for (std::string_view text : texts) {
    const auto chars = characters(text);
    if (!doc.empty()) doc += separator;
    doc += text;
    doc += separator;
    for (std::size_t i = 0; i < chars.size(); ++i) {
      doc += marker;
      doc += marker;
      doc += chars[i];
      if (i + 1 < chars.size()) {
        doc += marker;
        doc += chars[i];
        doc += chars[i + 1];
      }
    }
  }
  return doc;
}

std::optional<std::string> text_grams_query(std::string_view folded) {
  if (folded.empty() || folded.find('\0') != std::string_view::npos) return std::nullopt;
  const auto chars = characters(folded);
  std::vector<std::string> tokens;
  if (chars.size() == 1) {
    tokens.push_back(std::string(2, marker) + std::string(chars[0]));
  } else if (chars.size() == 2) {
    tokens.push_back(marker + std::string(chars[0]) + std::string(chars[1]));
  } else {
    for (std::size_t i = 0; i + 2 < chars.size(); ++i) {
      tokens.push_back(std::string(chars[i]) + std::string(chars[i + 1]) + std::string(chars[i + 2]));
    }
    std::sort(tokens.begin(), tokens.end());
    tokens.erase(std::unique(tokens.begin(), tokens.end()), tokens.end());
  }
  std::string query;
  for (const std::string& token : tokens) {
    if (!query.empty()) query += " AND ";
    append_quoted(query, token);
  }
  return query;
}

}  // namespace nova::data::detail
