/*
 * Runs the state change as the first child and the follow-up steps after it, so that these work on
 * the state just stored.
 */
#include "Accounts/Lifecycle/VLMEnableAccountOperation.h"

#include "Accounts/Lifecycle/VLMAccountDataOperations.h"
#include "Accounts/Lifecycle/VLMAccountFollowUpSteps.h"

void VLMEnableAccountOperation::execute() {
  auto change = std::make_shared<VLMEnableAccountDataOperation>();
  change->account = account;
  change->account_statex = account_statex;
  VLMOperationList steps{change};
  for (auto& step : vlm_account_follow_up_steps(xaccount_protocol)) steps.push_back(step);
  run_children(steps, chain_mode::op_none);
}
