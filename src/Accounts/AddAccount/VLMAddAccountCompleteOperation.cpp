/*
 * Builds the child operations that finish adding an account and hands them to run_children as one
 * ordered list. The account shadow is settled first, from the caller or from the previous
 * operation's result, because the steps that work on the account all receive that same pointer. A
 * missing account ends the operation with an error before any child is made.
 */
#include "Accounts/AddAccount/VLMAddAccountCompleteOperation.h"

#include "Accounts/AddAccount/VLMAddAccountInterfaceOperation.h"
#include "Accounts/AddAccount/VLMAddAccountPushSubChooseDataOperation.h"
#include "Accounts/Aliases/VLMAliasListOperation.h"
#include "Accounts/Folders/VLMFolderListingFactory.h"
#include "Accounts/Lifecycle/VLMAccountDataOperations.h"
#include "Accounts/Newsletter/VLMLocalInfo.h"
#include "Accounts/Newsletter/VLMLocalInfoOperation.h"
#include "Accounts/Newsletter/VLMNewsletterOperation.h"
#include "Accounts/Startup/VLMAllAccountManagerVisiblityOperation.h"
#include "Accounts/Startup/VLMSelectAccountOperation.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"
#include "Core/Operations/VLMIndependentStep.h"
#include "Sync/Push/VLMPushAccountOperation.h"

#include <vector>

void VLMAddAccountCompleteOperation::execute() {
  if (!account_shadow) {
    if (VLMOperationPtr previous = previous_operation()) {
      // A previous result of another type gives null here, which the check below turns into
      // missing_account.
      account_shadow = previous->result().as<std::shared_ptr<VLMAccountShadow>>().value_or(nullptr);
    }
  }
  if (!account_shadow) throw VLMError(data_error::missing_account);

  auto local_info = std::make_shared<VLMLocalInfoOperation>();
  local_info->set_complete_block(VLMLocalInfo::shared_update_block());

  auto sheet = std::make_shared<VLMAddAccountInterfaceOperation>();
  sheet->account_shadow = account_shadow;
  sheet->add_account_controller = add_account_controller;

  auto choice = std::make_shared<VLMAddAccountPushSubChooseDataOperation>();
  choice->account_shadow = account_shadow;

  // The folder listing with its default counters step, from the factory the sync installed.
  VLMOperationPtr folders = VLMFolderListingFactory::make(account_shadow);
  // A missing listing is only logged; its null entry stays in the list until the erase below, and
  // the other steps still run.
  if (!folders) log_warn("add_account no folder listing installed");

  auto select = std::make_shared<VLMSelectAccountOperation>();
  select->xaccount_protocol = xaccount_protocol ? xaccount_protocol : VLMAccountManager::shared();
  select->account_shadow = account_shadow;

  auto push = std::make_shared<VLMPushAccountOperation>();
  push->account_shadow = account_shadow;
  auto newsletter = std::make_shared<VLMNewsletterOperation>();
  newsletter->account_shadow = account_shadow;
  auto aliases = std::make_shared<VLMAliasListOperation>();
  aliases->account_shadow = account_shadow;
  // Of the steps made here only these three are marked independent, and the marking is done before
  // run_children receives them.
  vlm_make_independent_step(*push);
  vlm_make_independent_step(*newsletter);
  vlm_make_independent_step(*aliases);

  VLMOperationList steps = {local_info, sheet, choice, std::make_shared<VLMAllAccountManagerVisiblityOperation>(), folders,
                            select, push, newsletter, aliases, std::make_shared<VLMReorderAccountDataOperation>()};
  // Drops the null pointer so that run_children is given real operations only; the rest keep their
  // order, so ten entries become nine.
  std::erase(steps, nullptr);  // no folder listing while none is installed
  run_children(steps, chain_mode::op_none);
}
