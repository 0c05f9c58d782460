// The store half of one pass, in one transaction: the account's messages with the listed Gmail
// ids are deleted in full (`delete`), or lose the folders of `folder_remove_id` with their
// flags, threads and sort rows kept up (a local draft left without folder, or taken out of
// Drafts, is marked deleted). Messages the store does not hold are passed over. The result is
// the number of ids, which the pass reports as handled.
#pragma once

#include "Core/Operations/VLMDataOperation.h"
#include "Store/Shadows/VLMAccountShadow.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class VLMCleanLabelFromMessagesSingleRecurringCollectOperation : public VLMDataOperation<std::uint64_t> {
 public:
  std::shared_ptr<VLMAccountShadow> account_shadow;
  std::optional<std::vector<std::string>> message_id;
  std::optional<std::vector<std::string>> folder_remove_id;
  bool delete_ = false;

  // Throws data_error.missing_account without account (or when it is gone).
  std::uint64_t transaction_body(nova::data::Transaction& transaction) override;
};
