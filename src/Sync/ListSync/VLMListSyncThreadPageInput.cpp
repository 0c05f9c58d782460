/*
 * Turns a folder snapshot into live entities of the caller's transaction and picks the page's
 * threads. Folder and account are checked before the threads are looked at, so a caller that gets
 * a value back can use both without testing them. Threads given directly win over the previous
 * operation's batch and leave failed_thread_ids empty.
 */
#include "Sync/ListSync/VLMListSyncThreadPageInput.h"

#include "Accounts/Google/VLMGmailUtility.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"
#include "Sync/ListSync/VLMGmailThreadBatch.h"

VLMListSyncThreadPageInput VLMListSyncThreadPageInput::read(const std::shared_ptr<VLMFolderShadow>& folder_shadow,
                                                            const std::optional<std::vector<VLMGmailThread>>& gmail_threads,
                                                            const VLMBaseOperation& operation, const std::string& warning,
                                                            nova::data::Transaction& transaction) {
  VLMListSyncThreadPageInput input;
  if (!folder_shadow) throw VLMError(data_error::missing_folder);
  input.folder = folder_shadow->folder.in(transaction);
  if (!input.folder) throw VLMError(data_error::missing_folder);
  if (folder_shadow->account_shadow) input.account = folder_shadow->account_shadow->account.in(transaction);
  if (!input.account) throw VLMError(data_error::missing_account);

  if (gmail_threads) {
    input.threads = *gmail_threads;
    return input;
  }
  const VLMOperationPtr previous = operation.previous_operation();
  const VLMValue result = previous ? previous->result() : VLMValue();
  // Without a previous operation, or with a result of another type, the threads stay empty and no
  // error is raised.
  if (const auto* batch = result.get<VLMGmailThreadBatch>()) {
    const auto failures = VLMGmailUtility::collect_all_batch_errors({batch->batch}, 0, true);
    for (const auto& [id, error] : batch->unreadable) log_error("collect_batch_errors batch error " + id + " " + error.message);
    if (!failures.empty() || !batch->unreadable.empty()) log_warn(warning);
    input.threads = batch->threads;
    // check_remove_messages spares the stored rows of these threads, so a failed read is not
    // mistaken for a removal.
    input.failed_thread_ids = batch->failed_thread_ids;
  }
  return input;
}
