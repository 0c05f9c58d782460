// The documents and queries of a substring index (Model.h, TextIndex). The index is an FTS5
// table with the trigram tokenizer, case-sensitive, over folded texts, so that its tokens are
// the texts' runs of three characters exactly as stored. Beside a text's own runs its document
// holds a token for each of its characters ("\1\1c") and for each pair of neighbours ("\1ab"),
// so that a text of one or two characters names its candidates too. A text's query is the
// conjunction of its tokens: every row that holds the text holds them all (the candidates are
// a superset; the folded comparison decides).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nova::data::detail {

// The document of one row: its folded texts (absent ones left out).
std::string text_grams_document(const std::vector<std::string_view>& texts);

// The FTS5 query of the candidates of rows that hold the folded text, or nothing when the index
// cannot name them (an empty text, which every text holds, or one with a NUL character).
std::optional<std::string> text_grams_query(std::string_view folded);

}  // namespace nova::data::detail
