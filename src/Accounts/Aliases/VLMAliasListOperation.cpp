/*
 * Chains the Gmail call and the store step for one account shadow. The store step must directly
 * follow the call, because it reads the send-as list from the previous operation's result.
 */
#include "Accounts/Aliases/VLMAliasListOperation.h"

#include "Accounts/Aliases/VLMAliasListGmailOperation.h"
#include "Accounts/Aliases/VLMAliasListSyncDataOperation.h"
#include "Core/Errors/VLMErrorEnums.h"

void VLMAliasListOperation::execute() {
  if (!account_shadow) throw VLMError(data_error::missing_account);

  auto list = std::make_shared<VLMAliasListGmailOperation>();
  list->account_shadow = account_shadow;
  list->cancel_interrupt_chain = false;
  list->error_interrupt_chain = false;
  list->propagate_error_to_parent = false;

  auto sync = std::make_shared<VLMAliasListSyncDataOperation>();
  sync->account_shadow = account_shadow;

  run_children({list, sync}, chain_mode::op_none);
}
