// The clean-up run when the application resigns active: the live messages of threads that have
// had no folder and no change for a day are deleted (and with them the threads left empty), and
// so are top-level action records not changed for a day, whatever their run state. The newest
// candidates go first; `limit` bounds the threads and, separately, the actions of one run.
#pragma once

#include "Core/Operations/VLMDataOperation.h"

#include <cstddef>
#include <cstdint>

// Finishes with no result.
class VLMCleanFolderlessMessagesActionDataOperation : public VLMDataOperation<void> {
 public:
  // At most this many threads, and this many actions, per run; 0 (or less) sets no limit.
  std::int64_t limit = 100;

  void transaction_body(nova::data::Transaction& transaction) override;
};
