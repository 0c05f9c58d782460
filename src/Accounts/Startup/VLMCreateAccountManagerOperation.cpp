/*
 * Builds the start-up steps for the accounts and runs them as one list of children, handing the
 * account manager to the two steps that need it. A separate completion function deals with the
 * error the whole run ended with.
 */
#include "Accounts/Startup/VLMCreateAccountManagerOperation.h"

#include "Accounts/Startup/VLMAccountCheckAddFirstOperation.h"
#include "Accounts/Startup/VLMAccountCheckSelectionOperation.h"
#include "Accounts/Startup/VLMAllAccountManagerVisiblityOperation.h"
#include "Accounts/Unified/VLMAllAccountCreateOperation.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"
#include "Toolkit/Errors/VLMErrorUtility.h"

void VLMCreateAccountManagerOperation::execute() {
  auto check_first = std::make_shared<VLMAccountCheckAddFirstOperation>();
  check_first->xaccount_protocol = xaccount_protocol;
  check_first->add_account_controller = add_account_controller;
  auto check_selection = std::make_shared<VLMAccountCheckSelectionOperation>();
  check_selection->xaccount_protocol = xaccount_protocol;
  // The order matters: the visibility step does nothing while the unified account does not exist,
  // and the selection comes last so that it chooses among the accounts the earlier steps left.
  run_children({std::make_shared<VLMAllAccountCreateOperation>(), std::make_shared<VLMAllAccountManagerVisiblityOperation>(),
                check_first, check_selection},
               chain_mode::op_none);
}

void vlm_create_account_manager_completion(VLMBaseOperation& operation) {
  const std::optional<VLMError> error = operation.error();
  if (!error) return;
  log_error("VLMCreateAccountManagerOperation " + error->localized_description());
  // A cancelled sign-in has already been logged above; it only skips the message to the user.
  if (*error == VLMError(login_error::cancel) || *error == VLMError(gmail_error::user_canceled)) return;
  VLMErrorUtility::present_error(*error, nullptr, nullptr);
}
