/*
 * Carries out one pass over a label: a list call, then a write half that reads the list answer as
 * its previous operation's result. The write half changes Gmail first, then the store, then
 * refreshes the counters. It also keeps the listed ids, so that the caller can compare one pass
 * with the next after the result is in.
 */
#include "Actions/Emptying/VLMCleanLabelFromMessagesPass.h"

#include "Accounts/Google/VLMMessageBatchDeleteGmailOperation.h"
#include "Accounts/Google/VLMMessageBatchModifyGmailOperation.h"
#include "Actions/Emptying/VLMCleanLabelFromMessagesSingleRecurringCollectOperation.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Sync/Folders/VLMFolderInfoConnOperation.h"
#include "Sync/Gmail/VLMGmailResources.h"
#include "Sync/Queries/VLMListMessagesGmailOperation.h"

void VLMCleanLabelFromMessagesSingleRecurringConnOperation::execute() {
  if (!folder_shadow) throw VLMError(data_error::missing_folder);
  auto list = std::make_shared<VLMListMessagesGmailOperation>();
  list->account_shadow = folder_shadow->account_shadow;
  list->label_id = folder_shadow->gmail_label_id;
  list->gmail_max_results = bunch;
  auto modify = std::make_shared<VLMCleanLabelFromMessagesSingleModifyThreadOperation>();
  modify->delete_ = delete_;
  modify->folder_shadow = folder_shadow;
  // Kept beyond the chain so that `listed_ids()` can ask the write half later; before `execute`
  // reaches this line the pointer is null and the answer is an empty vector.
  modify_ = modify;
  run_children({list, modify}, chain_mode::last);
}

std::vector<std::string> VLMCleanLabelFromMessagesSingleRecurringConnOperation::listed_ids() const {
  return modify_ ? modify_->listed_ids() : std::vector<std::string>();
}

std::vector<std::string> VLMCleanLabelFromMessagesSingleModifyThreadOperation::listed_ids() const {
  // The ids are returned as a copy made under the lock, since the caller may be on another thread
  // than `execute`.
  std::lock_guard lock(mutex_);
  return ids_;
}

void VLMCleanLabelFromMessagesSingleModifyThreadOperation::execute() {
  if (!folder_shadow) throw VLMError(data_error::missing_folder);
  const VLMOperationPtr previous = previous_operation();
  const VLMValue answer = previous ? previous->result() : VLMValue();
  const auto* response = answer.get<VLMGmailMessageList>();
  if (!response) throw VLMError(gmail_error::missing_response);

  std::vector<std::string> ids;
  // Entries without a usable id are dropped, so the count handled can be smaller than the page.
  for (const VLMGmailMessage& message : response->messages)
    if (message.id && !message.id->empty()) ids.push_back(*message.id);
  {
    std::lock_guard lock(mutex_);
    ids_ = ids;
  }
  // The ids were stored before this check, so an empty page also leaves `listed_ids()` empty. The
  // result 0 tells the caller that the folder is done.
  if (ids.empty()) {
    finish(std::uint64_t{0}, std::nullopt);
    return;
  }

  // The pass leaves `label_id` unset, so the folder's own Gmail label is the one used.
  const std::string label = label_id.value_or(folder_shadow->gmail_label_id);
  VLMOperationPtr write;
  if (delete_) {
    auto batch = std::make_shared<VLMMessageBatchDeleteGmailOperation>();
    batch->account_shadow = folder_shadow->account_shadow;
    batch->message_id = ids;
    write = batch;
  } else {
    auto batch = std::make_shared<VLMMessageBatchModifyGmailOperation>();
    batch->account_shadow = folder_shadow->account_shadow;
    batch->message_id = ids;
    batch->folder_remove_id = std::vector<std::string>{label};
    write = batch;
  }
  auto collect = std::make_shared<VLMCleanLabelFromMessagesSingleRecurringCollectOperation>();
  collect->delete_ = delete_;
  collect->account_shadow = folder_shadow->account_shadow;
  collect->message_id = ids;
  collect->folder_remove_id = std::vector<std::string>{label};
  auto counters = std::make_shared<VLMFolderInfoConnOperation>();
  counters->folder = folder_shadow->folder;
  // The collect step sits in the middle of the chain, so it is named by class to supply the pass
  // result: its id count, and not the outcome of the counter refresh that follows.
  run_children({write, collect, counters}, chain_mode::op_class,
               vlm_class<VLMCleanLabelFromMessagesSingleRecurringCollectOperation>());
}
