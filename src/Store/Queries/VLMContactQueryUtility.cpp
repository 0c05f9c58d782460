/*
 * Builds the filter, order and limit for recipient suggestions without reading the store.
 */
#include "Store/Queries/VLMContactQueryUtility.h"

using nova::data::fold_case_diacritics;
using nova::data::Key;

VLMFetchClauses VLMContactQueryUtility::contact_clauses(const std::string& text, std::size_t limit, bool unlimited) {
  VLMFetchClauses clauses;
  if (text.empty()) {
    // Without typed text the list is still filtered, to contacts whose mail equals the empty
    // string.
    clauses.filter = Key("mail") == std::string();
  } else {
    clauses.filter = Key("mail").contains(text, fold_case_diacritics) || Key("fullName").contains(text, fold_case_diacritics);
  }
  clauses.order = {{"rank", false}};
  clauses.batch_size = 20;
  // `limit` has no effect when `unlimited` is set.
  if (!unlimited) clauses.limit = limit;
  return clauses;
}
