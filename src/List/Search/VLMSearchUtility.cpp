/*
 * Breaks a typed search into terms. lemmas normalises the text, hides the blanks of quoted phrases
 * behind blank_marker, splits at the remaining blanks and lets make_lemma restore the hidden ones
 * and sort each token by kind. last_text_lemma runs the same path over a search's query and keeps
 * a closing free-text term. No state is shared between calls.
 */
#include "List/Search/VLMSearchUtility.h"

#include "Contacts/Records/VLMContactText.h"

namespace {

// Every occurrence of `from` replaced in one pass from the left: a replacement is not read again.
std::string replace_all(const std::string& text, const std::string& from, const std::string& to) {
  // `from` must not be empty: it would be found at the same place forever.
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  for (std::size_t found = text.find(from); found != std::string::npos; found = text.find(from, at)) {
    out.append(text, at, found - at);
    out += to;
    at = found + from.size();
  }
  out.append(text, at, std::string::npos);
  return out;
}

std::vector<std::string> split(const std::string& text, char separator) {
  // Empty pieces are kept, so n separators give n + 1 pieces and the result has at least one,
  // which make_lemma's front() and back() rely on.
  std::vector<std::string> pieces;
  std::size_t at = 0;
  for (std::size_t found = text.find(separator); found != std::string::npos; found = text.find(separator, at)) {
    pieces.push_back(text.substr(at, found - at));
    at = found + 1;
  }
  pieces.push_back(text.substr(at));
  return pieces;
}

}  // namespace

std::string VLMSearchUtility::normalize_search_text(const std::string& text) {
  static const std::pair<const char*, const char*> replacements[] = {
      {": ", ":"}, {" :", ":"}, {"\n", " "}, {"\r", " "}, {"\t", " "}, {"\u201D", "\""},
  };
  std::string out = text;
  // "from : ann" becomes "from :ann" in the first pass and "from:ann" in the second, so the split
  // at blanks leaves it whole.
  for (const auto& [from, to] : replacements) out = replace_all(out, from, to);
  return out;
}

std::vector<std::string> VLMSearchUtility::quoted_phrases(const std::string& text, const std::string& delimiter) {
  std::vector<std::string> phrases;
  if (delimiter.empty()) return phrases;
  std::size_t at = 0;
  while (true) {
    const std::size_t open = text.find(delimiter, at);
    if (open == std::string::npos) break;
    const std::size_t start = open + delimiter.size();
    const std::size_t close = text.find(delimiter, start);
    const std::size_t end = close == std::string::npos ? text.size() : close;
    if (end > start) phrases.push_back(text.substr(start, end - start));
    if (close == std::string::npos) break;
    at = close + delimiter.size();
  }
  return phrases;
}

std::optional<VLMSearchLemma> VLMSearchUtility::make_lemma(const std::string& token) {
  const std::string term = vlm_trim_white_space(vlm_lower_case(replace_all(token, blank_marker, " ")));
  if (term.empty()) return std::nullopt;
  VLMSearchLemma lemma;
  if (term.find(':') != std::string::npos) {
    const std::vector<std::string> pieces = split(term, ':');
    lemma.type = lemma_type::generic;
    lemma.key = pieces.front();
    lemma.value = pieces.back();
  } else if (term == "or") {
    lemma.type = lemma_type::or_;
  } else if (term == "and") {
    lemma.type = lemma_type::and_;
  } else {
    lemma.type = lemma_type::text;
    lemma.value = term;
  }
  return lemma;
}

std::vector<VLMSearchLemma> VLMSearchUtility::lemmas(const std::optional<std::string>& text) {
  std::vector<VLMSearchLemma> result;
  if (!text) return result;
  std::string normalized = normalize_search_text(*text);
  for (const std::string& phrase : quoted_phrases(normalized, "\"")) {
    // `from:"ann lee" x` becomes `from:ann!~!lee x`, two tokens. An unclosed phrase has no closing
    // quote to match, so it stays as typed and is split at its blanks.
    normalized = replace_all(normalized, "\"" + phrase + "\"", replace_all(phrase, " ", blank_marker));
  }
  for (const std::string& token : split(normalized, ' ')) {
    if (auto lemma = make_lemma(token)) result.push_back(std::move(*lemma));
  }
  return result;
}

std::optional<std::string> last_text_lemma(const VLMSearchInfo& search_info) {
  const std::optional<std::string>& query = search_info.query_text();
  if (!query) return std::nullopt;
  // A trailing blank adds no term: "ann " still gives "ann", while "from:ann" gives none.
  const std::vector<VLMSearchLemma> terms = VLMSearchUtility::lemmas(query);
  if (terms.empty() || terms.back().type != lemma_type::text) return std::nullopt;
  return terms.back().value;
}
