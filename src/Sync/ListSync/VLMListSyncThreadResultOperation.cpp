/*
 * Splits a page comparison's outcome between two children, the fetch of new messages and the
 * re-read of threads. Both are configured before run_children starts the chain.
 */
#include "Sync/ListSync/VLMListSyncThreadResultOperation.h"

#include "Sync/ListSync/VLMListSyncThreadAddMessagesOperation.h"
#include "Sync/ListSync/VLMListSyncThreadRemoveCheckOperation.h"

void VLMListSyncThreadResultOperation::execute() {
  // An info set by the caller wins. If there is none at all, the fetch gets an empty list and the
  // check gets no ids, so the check finishes at once.
  if (!list_sync_info)
    if (const VLMOperationPtr previous = previous_operation()) list_sync_info = previous->result().as<VLMListSyncThreadResultInfo>();

  auto fetch = std::make_shared<VLMListSyncThreadAddMessagesOperation>();
  fetch->folder_shadow = folder_shadow;
  fetch->gmail_messages = list_sync_info ? list_sync_info->to_add : std::vector<VLMGmailMessage>{};
  fetch->messages_bunch = 10;

  auto check = std::make_shared<VLMListSyncThreadRemoveCheckOperation>();
  check->folder_shadow = folder_shadow;
  if (list_sync_info) check->to_check_thread_ids = list_sync_info->to_check_thread_ids;
  check->cancel_interrupt_chain = false;
  check->error_interrupt_chain = false;
  check->propagate_error_to_parent = false;

  run_children({fetch, check}, chain_mode::op_class, vlm_class<VLMListSyncThreadAddMessagesOperation>());
}
