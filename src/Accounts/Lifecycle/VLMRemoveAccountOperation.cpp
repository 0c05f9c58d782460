/*
 * Removes an account through a chain of child operations: push removal, deletion, follow-up steps.
 * The push step works from a shadow taken before the chain starts, since the account's data is
 * deleted by the step after it.
 */
#include "Accounts/Lifecycle/VLMRemoveAccountOperation.h"

#include "Accounts/Lifecycle/VLMAccountDataOperations.h"
#include "Accounts/Lifecycle/VLMAccountFollowUpSteps.h"
#include "Sync/Push/VLMPushAccountOperation.h"

namespace {

// A shadow of the account marked for push removal; none when it cannot be read any more.
std::shared_ptr<VLMAccountShadow> removal_shadow(const VLMAccountRef& account) {
  auto stack = nova::data::Stack::default_stack();
  if (!stack) return nullptr;
  try {
    auto shadow = stack->perform_read([&](nova::data::Transaction& t) -> std::shared_ptr<VLMAccountShadow> {
      VLMAccount entity = account.in(t);
      return entity ? VLMAccountShadow::make(entity) : nullptr;
    });
    // The mark is set on the shadow alone; the stored account is not changed.
    if (shadow) shadow->push_state = push_condition::p_remove;
    return shadow;
  } catch (const std::exception&) {
    // A failed read gives no shadow instead of an error, so the removal itself still goes ahead.
    return nullptr;
  }
}

}  // namespace

void VLMRemoveAccountOperation::execute() {
  VLMOperationList steps;
  // Without an account there is no push step, but the deletion step is still added.
  if (account) {
    auto push = std::make_shared<VLMPushAccountOperation>();
    push->account_shadow = removal_shadow(account);
    steps.push_back(push);
  }
  auto remove = std::make_shared<VLMRemoveAccountDataOperation>();
  remove->account = account;
  steps.push_back(remove);
  for (auto& step : vlm_account_follow_up_steps(xaccount_protocol)) steps.push_back(step);
  run_children(steps, chain_mode::op_none);
}
