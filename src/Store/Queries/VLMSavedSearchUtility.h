// The searched texts kept in the store: each lower-cased once, with the time it was first
// searched; at most ten, the newest. Inside the caller's write transaction; throws the store's
// error.
#pragma once

#include "Platform/Data/Transaction.h"
#include "Store/Entities/VLMEntities.h"

#include <cstddef>
#include <string>

class VLMSavedSearchUtility {
 public:
  VLMSavedSearchUtility() = delete;
  static constexpr std::size_t kept_searches = 10;

  // The saved search of the text in lower case: the one stored (its date unchanged), else a
  // new one dated now.
  static VLMSavedSearch save_search(const std::string& text, nova::data::Transaction& transaction);
  // Deletes all but the ten newest saved searches.
  static void prune_saved_searches(nova::data::Transaction& transaction);
};
