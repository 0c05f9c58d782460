/*
 * Builds one flat chain with an opening step and a ranking step per thread, ended by a closing
 * step that writes the outcome. Each opening step updates the messages of its thread and, if the
 * thread still counts as unread, asks the command relay to mark it as read.
 */
#include "Actions/Operations/VLMActionOpenMessageOperation.h"

#include "Actions/Operations/VLMActionCommandRelay.h"
#include "Contacts/Ranking/VLMContactRankDataOperation.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Store/Threads/VLMThreadUtility.h"

void VLMActionOpenMessageOperation::run_action(const std::shared_ptr<VLMActionShadow>& shadow) {
  std::vector<VLMOperationPtr> steps;
  for (const std::shared_ptr<VLMThreadShadow>& thread : shadow->thread_shadow) {
    auto open = std::make_shared<VLMInterfaceOpenMessageDataOperation>();
    open->thread = thread;
    auto rank = std::make_shared<VLMContactRankDataOperation>();
    rank->thread_shadow = thread;
    rank->rank_mode = contact_rank::rank_open;
    // Two threads give open, rank, open, rank, close; no threads give just close.
    steps.push_back(open);
    steps.push_back(rank);
  }
  auto close = VLMActionGenericCompleteDataOperation::make<VLMInterfaceOpenMessageCompleteDataOperation>();
  close->action_shadow = shadow;
  steps.push_back(close);
  run_children(steps, chain_mode::op_last);
}

bool VLMInterfaceOpenMessageDataOperation::transaction_body(nova::data::Transaction& transaction) {
  const VLMThread found = thread ? thread->thread.in(transaction) : VLMThread();
  if (!found) throw VLMError(data_error::missing_thread);
  if (!VLMThreadUtility::thread_has_folder_type(found, folder_type::unread)) return false;
  for (const VLMMessage& message : found.messages()) {
    if (message.local_deleted_draft() != 0) continue;
    // The limit is tested before adding, so 32766 becomes 32767 and then stays there, and the cast
    // back to 16 bits cannot overflow.
    if (message.opened() < max_opened) message.set_opened(static_cast<std::int16_t>(message.opened() + 1));
    message.set_unread(0);
  }
  // The relay calls its runner on this thread, so the command is made while this transaction is
  // still open.
  if (VLMThreadUtility::thread_has_folder_type(found, folder_type::unread))
    VLMActionCommandRelay::run(vlm_action_type::mark_as_read, {VLMShadowRef<VLMThread>(found)});
  return true;
}
