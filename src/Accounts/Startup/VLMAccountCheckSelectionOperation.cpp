/*
 * Runs two child operations in a row: one picks the account inside a transaction, the other
 * selects it. The pick passes between them as the first child's result, which the second child's
 * input block reads.
 */
#include "Accounts/Startup/VLMAccountCheckSelectionOperation.h"

#include "Accounts/Startup/VLMAccountCheckSelectionDataOperation.h"
#include "Accounts/Startup/VLMSelectAccountOperation.h"
#include "Core/Operations/VLMIndependentStep.h"

VLMAccountCheckSelectionOperation::VLMAccountCheckSelectionOperation() { vlm_make_independent_step(*this); }

void VLMAccountCheckSelectionOperation::execute() {
  auto choose = std::make_shared<VLMAccountCheckSelectionDataOperation>();
  // Without a manager the key stays unset and `defaults` stays null.
  if (VLMAccountManager* manager = VLMAccountManager::from(xaccount_protocol.get())) {
    choose->last_email_key = manager->x_last_email_key;
    choose->defaults = &manager->defaults();
  }
  auto select = std::make_shared<VLMSelectAccountOperation>();
  select->xaccount_protocol = xaccount_protocol;
  select->set_input_block([](VLMBaseOperation& op) {
    auto& me = static_cast<VLMSelectAccountOperation&>(op);
    if (VLMOperationPtr previous = me.previous_operation()) {
      // A result that holds no shadow leaves account_shadow null, and the select step then
      // finishes without selecting.
      if (auto shadow = previous->result().as<std::shared_ptr<VLMAccountShadow>>()) me.account_shadow = *shadow;
    }
  });
  run_children({choose, select}, chain_mode::op_none);
}
