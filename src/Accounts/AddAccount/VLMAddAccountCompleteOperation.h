// The last step of adding an account: the network facts for a sign-up, the welcome sheet and
// its answer, the unified account's visibility, the account's labels as folders with their
// counters (the listing VLMFolderListingFactory makes; left out while none is installed), the
// selection of the new account, push, newsletter and alias refresh, and the renumbering of the
// accounts.
#pragma once

#include "Accounts/Manager/VLMAccountManager.h"
#include "Accounts/SignIn/VLMAddAccountCreateViewController.h"
#include "Core/Operations/VLMBaseOperation.h"
#include "Store/Shadows/VLMAccountShadow.h"

#include <memory>

class VLMAddAccountCompleteOperation : public VLMBaseOperation {
 public:
  // Taken from the step before when absent.
  std::shared_ptr<VLMAccountShadow> account_shadow;
  std::shared_ptr<VLMAddAccountCreateViewControllerProtocol> add_account_controller;
  // The manager that selects the new account; the shared one when absent.
  std::shared_ptr<VLMAccountManagerProtocol> xaccount_protocol;

  void execute() override;
};
