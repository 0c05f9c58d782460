/*
 * Deletes on Gmail first and then from the store; the store step works from the batch result that
 * the Gmail step leaves behind.
 */
#include "Actions/Operations/VLMActionDeleteOperation.h"

#include "Accounts/Google/VLMThreadDeleteGmailOperation.h"
#include "Actions/Operations/VLMActionChainSteps.h"
#include "Store/Messages/VLMMessageUtility.h"

void VLMActionDeleteOperation::run_action(const std::shared_ptr<VLMActionShadow>& shadow) {
  auto [gmail, store] =
      vlm_action_gmail_and_store_steps<VLMThreadDeleteGmailOperation, VLMActionDeleteCompleteOperation>(shadow);
  run_children({gmail, store}, chain_mode::last);
}

void VLMActionDeleteCompleteOperation::update_store(const std::shared_ptr<VLMActionShadow>& shadow,
                                                    nova::data::Transaction& transaction) {
  // The account check comes before the first delete, so a failure with a code outside these two
  // throws while the store is still unchanged.
  const VLMAccount account =
      checked_account(shadow, {404, VLMThreadDeleteGmailOperation::done_error_code}, transaction);
  for (const VLMMessage& message : target_messages(*shadow, account, message_mode, transaction))
    VLMMessageUtility::delete_message(message, transaction);
}
