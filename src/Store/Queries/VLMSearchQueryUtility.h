// What server searches leave in the store and how it goes: the suggestion rows, the threads a
// search alone brought in, and the search tags of every other thread. Each function runs inside
// the caller's write transaction, answers how many rows it removed or changed, and throws the
// store's error.
#pragma once

#include "Platform/Data/Transaction.h"

#include <cstdint>

class VLMSearchQueryUtility {
 public:
  VLMSearchQueryUtility() = delete;

  // Every suggestion row but those of type 2, whatever its search.
  static std::int64_t delete_suggestions(nova::data::Transaction& transaction);
  // The threads a server search brought in (search_online above 0): with `wipe_all` those of
  // every search, else those whose search_index is `search_index`. Their sort rows go with
  // them by the store's delete rules, and so do their messages that are in none of the
  // account's folders and that no action may still run on (VLMMessageUtility::delete_message);
  // the store leaves the others without a thread until a download meets them again.
  static std::int64_t delete_search_threads(std::int64_t search_index, bool wipe_all,
                                            nova::data::Transaction& transaction);
  // Sets search_index and search_online to 0 on the threads tagged with `search_index` (with
  // `wipe_all`: on every thread that carries a tag), with one statement that loads no thread.
  static std::int64_t reset_search_tags(std::int64_t search_index, bool wipe_all, nova::data::Transaction& transaction);
};
