/*
 * Flattens the re-read threads into one message list and matches it with the store.
 */
#include "Sync/ListSync/VLMListSyncThreadRemoveCheckDataOperation.h"

#include "Sync/ListSync/VLMListSyncThreadPageInput.h"
#include "Sync/ListSync/VLMListSyncThreadUtility.h"

void VLMListSyncThreadRemoveCheckDataOperation::transaction_body(nova::data::Transaction& transaction) {
  const auto page =
      VLMListSyncThreadPageInput::read(folder_shadow, gmail_threads, *this, "VLMListSyncThreadDataOperation batch error", transaction);
  std::vector<VLMGmailMessage> messages;
  for (const VLMGmailThread& thread : page.threads) messages.insert(messages.end(), thread.messages.begin(), thread.messages.end());
  // The round only appears in the log line of the check, and the returned to_add and to_update
  // lists are dropped.
  VLMListSyncThreadUtility::check_add_update_messages(0, page.account, page.folder, messages, transaction);
}
