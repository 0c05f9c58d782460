// The label ids whose counters an account's counter refresh asks for: with `folder_types`, the
// account's folder of each type in that order (an empty list gives none), else its system
// folders (Inbox, Starred, Spam, Draft, Trash, Sent); types the account has no folder of, and
// folders without a label id, are skipped. Fails with data_error.missing_account when
// `account_shadow` is absent or its account is gone.
#pragma once

#include "Core/Operations/VLMDataOperation.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Shadows/VLMAccountShadow.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class VLMCountersElegibileFoldersDataOperation : public VLMDataOperation<std::vector<std::string>> {
 public:
  std::shared_ptr<VLMAccountShadow> account_shadow;
  std::optional<std::vector<folder_type>> folder_types;

  std::vector<std::string> transaction_body(nova::data::Transaction& transaction) override;
};
