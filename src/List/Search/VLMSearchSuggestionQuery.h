// What the search box's contact suggestions fetch: the word they are offered for (the last free
// text of the search the field's text makes, trimmed), and the list of the best ranked contacts
// whose mail or full name holds it. A list monitor follows a whole list, so the list is the
// `limit` best of the filter found once and then followed by their ids (still holding the word,
// best ranked first): the monitor reads ten rows, not every contact that holds one letter.
#pragma once

#include "Platform/Data/FetchRequest.h"
#include "Platform/Data/Transaction.h"

#include <cstddef>
#include <optional>
#include <string>

class VLMSearchSuggestionQuery {
 public:
  VLMSearchSuggestionQuery() = delete;

  // The word of a field text: the last term when it is free text, trimmed; none when there is
  // none or it is empty.
  static std::optional<std::string> suggestion_word(const std::string& field_text);
  // The rows for the word (see above), at most `limit`.
  static nova::data::FetchRequest suggestion_request(nova::data::Transaction& transaction, const std::string& word,
                                                     std::size_t limit);
  // The list that holds no contact (the table before its first word).
  static nova::data::FetchRequest empty_request();
};
