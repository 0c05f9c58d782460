#include "Actions/Operations/VLMActionDeleteOperation.h"

#include "Accounts/Google/VLMThreadDeleteGmailOperation.h"
#include "Actions/Operations/VLMActionGmailTargets.h"
#include "Store/Messages/VLMMessageUtility.h"

void VLMActionDeleteOperation::run_action(const std::shared_ptr<VLMActionShadow>& shadow) {
  const VLMActionGmailTargets targets = VLMActionGmailTargets::of(*shadow);
  auto gmail = std::make_shared<VLMThreadDeleteGmailOperation>();
  gmail->account_shadow = shadow->account_shadow;
  targets.apply_to(*gmail);

  auto store = VLMActionGenericCompleteDataOperation::make<VLMActionDeleteCompleteOperation>();
  store->action_shadow = shadow;
  store->message_mode = targets.message_mode;

  run_children({gmail, store}, chain_mode::last);
}

void VLMActionDeleteCompleteOperation::update_store(const std::shared_ptr<VLMActionShadow>& shadow,
                                                    nova::data::Transaction& transaction) {
  const VLMAccount account =
      checked_account(shadow, {404, VLMThreadDeleteGmailOperation::done_error_code}, transaction);
  for (const VLMMessage& message : target_messages(*shadow, account, message_mode, transaction))
    VLMMessageUtility::delete_message(message, transaction);
}
