// The message list: the rows (VLMThreadSort) of the selected account and folder, newest first.
#pragma once

#include "Store/Entities/VLMEntities.h"
#include "Store/Queries/VLMFetchClauses.h"
#include "Store/Queries/VLMSearchInfo.h"

#include <optional>

class VLMThreadSortQueryUtility {
 public:
  VLMThreadSortQueryUtility() = delete;

  // The filter of the list shown for `account` and `folder` (the selection), or none when either
  // is absent. Read the entities inside a transaction.
  static std::optional<nova::data::Predicate> thread_list_predicate(const std::optional<VLMSearchInfo>& search,
                                                                    const VLMAccount& account, const VLMFolder& folder);
  static VLMFetchClauses thread_list_clauses(const std::optional<VLMSearchInfo>& search, const VLMAccount& account,
                                             const VLMFolder& folder);
};
