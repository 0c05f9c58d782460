// Clears what a server search left in the store: the suggestions (but those of type 2), the
// threads the search alone brought in (search_online above 0 and, unless `wipe_all`, tagged with
// `search_index`), and the search marks on the others (one statement). With `wipe_all`
// every search's traces go, not only those of `search_index`. The result is the number of
// objects deleted and updated. Without `search_index`: data_error::missing_search_index.
#pragma once

#include "Core/Operations/VLMDataOperation.h"

#include <cstdint>
#include <optional>

class VLMCleanSearchDataOperation : public VLMDataOperation<std::int64_t> {
 public:
  std::optional<std::int64_t> search_index;
  bool wipe_all = false;

  std::int64_t transaction_body(nova::data::Transaction& transaction) override;
};
