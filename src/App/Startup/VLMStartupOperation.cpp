#include "App/Startup/VLMStartupOperation.h"

#include "Accounts/Aliases/VLMAllAliasesListOperation.h"
#include "Accounts/Startup/VLMCreateAccountManagerOperation.h"
#include "Core/Operations/VLMIndependentStep.h"

void VLMStartupOperation::execute() {
  auto accounts = std::make_shared<VLMCreateAccountManagerOperation>();
  accounts->xaccount_protocol = xaccount_protocol;
  accounts->add_account_controller = add_account_controller;
  accounts->set_complete_block(vlm_create_account_manager_completion);
  vlm_make_independent_step(*accounts);
  auto aliases = std::make_shared<VLMAllAliasesListOperation>();
  vlm_make_independent_step(*aliases);
  run_children({accounts, aliases}, chain_mode::op_none);
}
