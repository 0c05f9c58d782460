#include "Sync/Push/VLMPushUnrollAccountOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Sync/Push/VLMPushAccountOperation.h"
#include "Sync/Push/VLMPushAccountsDataOperation.h"

void VLMPushUnrollAccountOperation::execute() {
  const VLMOperationPtr previous = previous_operation();
  std::optional<VLMAccountShadowList> shadows;
  if (previous) shadows = previous->result().as<VLMAccountShadowList>();
  if (!shadows) throw VLMError(data_error::missing_account);

  VLMOperationList pushes;
  for (const auto& shadow : *shadows) {
    auto push = std::make_shared<VLMPushAccountOperation>();
    push->account_shadow = shadow;
    push->folder_id = folder_id;
    push->cancel_interrupt_chain = false;
    push->error_interrupt_chain = false;
    push->propagate_error_to_parent = false;
    pushes.push_back(std::move(push));
  }
  run_children(pushes, chain_mode::none);
}
