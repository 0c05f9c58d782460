/*
 * Turns the field's text into a word, and the word into a contact request in two passes: the best
 * matches are fetched for their ids, then a request confined to those ids is returned for a
 * monitor to follow.
 */
#include "List/Search/VLMSearchSuggestionQuery.h"

#include "Contacts/Records/VLMContactText.h"
#include "List/Search/VLMSearchUtility.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Queries/VLMContactQueryUtility.h"

#include <utility>
#include <vector>

using nova::data::Argument;
using nova::data::FetchRequest;
using nova::data::Key;

std::optional<std::string> VLMSearchSuggestionQuery::suggestion_word(const std::string& field_text) {
  VLMSearchInfo info;
  info.search_string = VLMSearchUtility::normalize_search_text(field_text);
  std::optional<std::string> word = last_text_lemma(info);
  if (!word) return std::nullopt;
  // A term of nothing but white space counts as no word, so callers never get an empty string.
  std::string trimmed = vlm_trim_white_space(*word);
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

FetchRequest VLMSearchSuggestionQuery::suggestion_request(nova::data::Transaction& transaction, const std::string& word,
                                                          std::size_t limit) {
  const VLMFetchClauses best = VLMContactQueryUtility::contact_clauses(word, limit, false);
  std::vector<Argument> ids;
  for (const nova::data::ObjectId id : transaction.fetch_ids(best.request(VLMContact::entity()))) ids.emplace_back(id);
  VLMFetchClauses listed = VLMContactQueryUtility::contact_clauses(word, limit, true);
  // Both conditions are needed: a listed contact that stops holding the word drops out, while one
  // that starts to hold it stays out until a new request is built.
  listed.filter = Key::self().in(std::move(ids)) && *listed.filter;
  return listed.request(VLMContact::entity());
}

FetchRequest VLMSearchSuggestionQuery::empty_request() {
  return VLMContactQueryUtility::contact_clauses("", 0, true).request(VLMContact::entity());
}
