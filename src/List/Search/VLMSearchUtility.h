// Search texts: the form in which a typed text is sent, and its terms. The terms serve only to
// find the free text typed last (the contacts offered for it); Gmail reads the text itself.
#pragma once

#include "List/Search/VLMSearchLemma.h"
#include "Store/Queries/VLMSearchInfo.h"

#include <optional>
#include <string>
#include <vector>

class VLMSearchUtility {
 public:
  VLMSearchUtility() = delete;

  // ": " and " :" become ":", line feeds, carriage returns and tabs blanks, the right double
  // quotation mark a plain double quote; each replacement one left-to-right pass, in that order.
  static std::string normalize_search_text(const std::string& text);
  // The texts between pairs of the delimiter, in order; an unclosed delimiter gives the rest of
  // the text, an empty pair nothing.
  static std::vector<std::string> quoted_phrases(const std::string& text, const std::string& delimiter);
  // The term of one token ("!~!" standing for a blank), or none for a token that is empty once
  // lower-cased and trimmed.
  static std::optional<VLMSearchLemma> make_lemma(const std::string& token);
  // The terms of the text, in order: normalised, quoted phrases kept together, split at blanks.
  static std::vector<VLMSearchLemma> lemmas(const std::optional<std::string>& text);
  // The marker that keeps a quoted phrase's blanks inside one token.
  static constexpr const char* blank_marker = "!~!";
};

// The value of the search's last term when that term is free text (for the query text the
// search sends); none otherwise.
std::optional<std::string> last_text_lemma(const VLMSearchInfo& search_info);
