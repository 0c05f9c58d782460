/*
 * Rebuilds the unified account's folder counters by summing, for each of its chosen folders, the
 * stored counters of the matching folders in the enabled accounts. It reads only the store, so
 * counters fetched from Gmail must be stored before it runs.
 */
#include "Sync/Folders/VLMCountersFoldersUpdateAllAccountDataOperation.h"

#include "Store/Accounts/VLMAccountUtility.h"
#include "Store/Folders/VLMFolderUtility.h"
#include "Store/Queries/VLMAccountQueryUtility.h"
#include "Sync/Folders/VLMEnabledAccounts.h"

void VLMCountersFoldersUpdateAllAccountDataOperation::transaction_body(nova::data::Transaction& t) {
  const VLMAccount unified = VLMAccountQueryUtility::fetch_all_account(t);
  if (!unified) return;
  std::vector<VLMFolder> sums;
  if (folders_type) {
    for (folder_type type : *folders_type) {
      if (VLMFolder folder = VLMAccountUtility::folder_of_type(unified, raw_value(type))) sums.push_back(folder);
    }
  } else {
    sums = VLMFolderUtility::system_folders(unified);
  }
  // Spares the account fetch when there is no folder to fill.
  if (sums.empty()) return;

  const std::vector<VLMAccount> accounts = vlm_enabled_accounts(t);
  for (const VLMFolder& sum : sums) {
    // Sums start at zero for each folder, so the old totals are replaced, not added to: unread
    // counts 3 and 4 give 7 whatever was stored before, and no enabled account gives 0.
    std::int64_t messages_total = 0, messages_unread = 0, threads_total = 0, threads_unread = 0;
    for (const VLMAccount& account : accounts) {
      const VLMFolder folder = VLMAccountUtility::folder_of_type(account, sum.folderType());
      if (!folder) continue;
      messages_total += folder.gmailMessagesTotal();
      messages_unread += folder.gmailMessagesUnread();
      threads_total += folder.gmailThreadsTotal();
      threads_unread += folder.gmailThreadsUnread();
    }
    sum.set_gmailMessagesTotal(messages_total);
    sum.set_gmailMessagesUnread(messages_unread);
    sum.set_gmailThreadsTotal(threads_total);
    sum.set_gmailThreadsUnread(threads_unread);
  }
}
