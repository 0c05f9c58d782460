// Merges an account's Gmail labels into its folders, in one store transaction. Labels and
// folders are matched by label id (`gmailLabelId`; a folder without one never takes part):
// - a label without a folder becomes a new folder (VLMFolderUtility::create_folder);
// - a folder whose label is no longer listed is detached from the account: it stays in the
//   store without an account, with its messages, threads and sort rows;
// - a folder whose label changed its name or colours takes the label's name as its `path` and
//   the label's colours (its `name`, visibilities, type and counters stay).
// Every merge that finds no All Mail folder (type 50) in the account gives it one; that is not
// counted as a change, and the All Mail folder is never detached.
//
// The labels are the result of the operation before it when that is a VLMGmailLabelList, else
// `response`. Result: true when a folder was added, detached or updated (the verbose line
// "sync_folders added N deleted N updated N" tells how many), false when nothing changed.
// Fails with data_error.missing_account when `account_shadow` is absent, its account is gone,
// or there are no labels to merge.
#pragma once

#include "Core/Operations/VLMDataOperation.h"
#include "Store/Shadows/VLMAccountShadow.h"
#include "Sync/Folders/VLMGmailLabelList.h"

#include <memory>
#include <optional>
#include <string>

class VLMListFoldersDataOperation : public VLMDataOperation<bool> {
 public:
  // The label id and path of the local All Mail folder, which no Gmail request names.
  static constexpr const char* all_mail_id = "ALL MAIL";

  std::shared_ptr<VLMAccountShadow> account_shadow;
  std::optional<VLMGmailLabelList> response;

  bool transaction_body(nova::data::Transaction& transaction) override;

  // The merge itself, inside the caller's transaction.
  static bool sync_folders(const VLMAccount& account, const VLMGmailLabelList& response,
                           nova::data::Transaction& transaction);
};
