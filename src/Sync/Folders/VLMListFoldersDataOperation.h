// Merges an account's Gmail labels into its folders, in one transaction: labels and folders are
// matched by label id (`gmailLabelId`); a label without a folder becomes a new folder
// (VLMFolderUtility::create_folder), and a matched folder whose label changed its name or
// colours takes the label's name as its `path` and the label's colours. With
// `calculate_counters`, a matched folder also takes the counters its label carries (labels.list
// carries none; labels.get does). Folders whose label is no longer listed stay as they are.
//
// The labels are the result of the operation before it when that is a VLMGmailLabelList, else
// `response`. Result: true when a folder was added or updated. Fails with
// data_error.missing_account when `account_shadow` is absent, its account is gone, or there are
// no labels to merge.
#pragma once

#include "Accounts/Folders/VLMGmailLabelList.h"
#include "Core/Operations/VLMDataOperation.h"
#include "Store/Shadows/VLMAccountShadow.h"

#include <memory>
#include <optional>

class VLMListFoldersDataOperation : public VLMDataOperation<bool> {
 public:
  std::shared_ptr<VLMAccountShadow> account_shadow;
  std::optional<VLMGmailLabelList> response;
  bool calculate_counters = true;

  bool transaction_body(nova::data::Transaction& transaction) override;

  // The merge itself, inside the caller's transaction.
  static bool sync_folders(const VLMAccount& account, const VLMGmailLabelList& response, bool calculate_counters,
                           nova::data::Transaction& transaction);
};
