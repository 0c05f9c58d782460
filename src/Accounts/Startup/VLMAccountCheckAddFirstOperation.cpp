#include "Accounts/Startup/VLMAccountCheckAddFirstOperation.h"

#include "Accounts/AddAccount/VLMAddAccountOperation.h"
#include "Accounts/Startup/VLMAccountSets.h"
#include "Core/Operations/VLMIndependentStep.h"

VLMAccountCheckAddFirstDataOperation::VLMAccountCheckAddFirstDataOperation() { vlm_make_independent_step(*this); }

void VLMAccountCheckAddFirstDataOperation::transaction_body(nova::data::Transaction& t) {
  has_account_ = t.count(vlm_counted_accounts().request(VLMAccount::entity()).limit(1)) > 0;
}

void VLMAccountCheckAddFirstDataOperation::finish_operation(VLMValue result, std::optional<VLMError> error,
                                                            bool change_state) {
  if (has_account_ && !error && !is_cancelled()) {
    cancel_operation(true);  // finishes through here again, cancelled
    return;
  }
  VLMDataOperation<void>::finish_operation(std::move(result), std::move(error), change_state);
}

VLMAccountCheckAddFirstOperation::VLMAccountCheckAddFirstOperation() { vlm_make_independent_step(*this); }

void VLMAccountCheckAddFirstOperation::execute() {
  auto add = std::make_shared<VLMAddAccountOperation>();
  add->add_account_controller = add_account_controller;
  add->xaccount_protocol = xaccount_protocol;
  run_children({std::make_shared<VLMAccountCheckAddFirstDataOperation>(), add}, chain_mode::op_none);
}
