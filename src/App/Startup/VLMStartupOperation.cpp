/*
 * Assembles the start-up steps and runs them as children of one operation. The delegates and
 * controllers set on this operation are handed to the steps that need them, and each step is made
 * independent before it joins the list.
 */
#include "App/Startup/VLMStartupOperation.h"

#include "Accounts/Aliases/VLMAllAliasesListOperation.h"
#include "Accounts/Startup/VLMCreateAccountManagerOperation.h"
#include "App/Startup/VLMMinimalStartupDoneOperation.h"
#include "Contacts/Import/VLMContactImportOperation.h"
#include "Core/Operations/VLMIndependentStep.h"

VLMOperationList VLMStartupOperation::steps() const {
  auto accounts = std::make_shared<VLMCreateAccountManagerOperation>();
  accounts->xaccount_protocol = xaccount_protocol;
  accounts->add_account_controller = add_account_controller;
  accounts->set_complete_block(vlm_create_account_manager_completion);
  vlm_make_independent_step(*accounts);
  auto cycle = std::make_shared<VLMMinimalStartupDoneOperation>();
  cycle->startup_delegate = startup_delegate;
  vlm_make_independent_step(*cycle);
  auto aliases = std::make_shared<VLMAllAliasesListOperation>();
  vlm_make_independent_step(*aliases);
  // The order matters: the accounts are set up before the step that counts them and starts the
  // cycle.
  VLMOperationList chain{accounts, cycle, aliases};
  // The contact import is optional and goes last, giving four steps instead of three.
  if (import_contacts) {
    auto contacts = std::make_shared<VLMContactImportOperation>();
    contacts->force = false;
    vlm_make_independent_step(*contacts);
    chain.push_back(contacts);
  }
  return chain;
}

void VLMStartupOperation::execute() {
  // Checked before any step is built, so a missing controller leaves nothing half started.
  if (!add_account_controller) throw VLMError(data_error::missing_add_account_view_controller);
  run_children(steps(), chain_mode::op_none);
}
