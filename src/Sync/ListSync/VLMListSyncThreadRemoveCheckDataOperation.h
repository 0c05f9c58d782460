// The labels of the re-read threads' stored messages follow the server again, in one
// transaction (the check of round 0); messages found new here are left to a later refresh.
// Threads: `gmail_threads`, else the previous operation's threads.get batch (its failures
// logged as "VLMListSyncThreadDataOperation batch error").
#pragma once

#include "Core/Operations/VLMDataOperation.h"
#include "Store/Shadows/VLMFolderShadow.h"
#include "Sync/Gmail/VLMGmailResources.h"

#include <memory>
#include <optional>
#include <vector>

class VLMListSyncThreadRemoveCheckDataOperation : public VLMDataOperation<void> {
 public:
  std::shared_ptr<VLMFolderShadow> folder_shadow;
  std::optional<std::vector<VLMGmailThread>> gmail_threads;

  // Throws data_error.missing_folder, data_error.missing_account; passes store errors on.
  void transaction_body(nova::data::Transaction& transaction) override;
};
