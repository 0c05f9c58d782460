/*
 * Builds new operation objects at each call, in the order in which they are to run. The
 * renumbering gets no list, so it keeps the accounts' current order.
 */
#include "Accounts/Lifecycle/VLMAccountFollowUpSteps.h"

#include "Accounts/Lifecycle/VLMAccountDataOperations.h"
#include "Accounts/Startup/VLMAccountCheckSelectionOperation.h"
#include "Accounts/Startup/VLMAllAccountManagerVisiblityOperation.h"

VLMOperationList vlm_account_follow_up_steps(const std::shared_ptr<VLMAccountManagerProtocol>& manager) {
  auto check = std::make_shared<VLMAccountCheckSelectionOperation>();
  check->xaccount_protocol = manager;
  return {std::make_shared<VLMAllAccountManagerVisiblityOperation>(), check,
          std::make_shared<VLMReorderAccountDataOperation>()};
}
