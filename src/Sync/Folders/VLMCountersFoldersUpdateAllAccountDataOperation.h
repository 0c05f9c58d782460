// Recomputes the counters of the unified account's folders from the stored counters of the
// enabled accounts (not the unified account, not aliases, enabled): each unified folder's four
// counters become the sums over the enabled accounts' folders of its type (an account without
// such a folder adds nothing). The unified folders are those of `folders_type`, in order (types
// it has no folder of skipped), else its system folders. Without a unified account nothing
// happens. One transaction; no result.
#pragma once

#include "Core/Operations/VLMDataOperation.h"
#include "Store/Enums/VLMStoredEnums.h"

#include <optional>
#include <vector>

class VLMCountersFoldersUpdateAllAccountDataOperation : public VLMDataOperation<void> {
 public:
  std::optional<std::vector<folder_type>> folders_type;

  void transaction_body(nova::data::Transaction& transaction) override;
};
