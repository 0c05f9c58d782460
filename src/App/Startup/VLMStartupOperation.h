// The start-up operation, run once the store is open: the account manager's set-up (the
// unified account, the first-account sign-in, the selection), then the start of the refresh
// cycle ("minimal_startup_done"), then the refresh of every account's send-as aliases, then (unless `import_contacts` is off) the hourly import of the
// address book. Each step runs whatever happened to the one before.
#pragma once

#include "Accounts/Manager/VLMAccountManager.h"
#include "Accounts/SignIn/VLMAddAccountCreateViewController.h"
#include "Core/Operations/VLMBaseOperation.h"

#include <memory>

class VLMStartupOperation : public VLMBaseOperation {
 public:
  std::shared_ptr<VLMAccountManagerProtocol> xaccount_protocol;
  std::shared_ptr<VLMAddAccountCreateViewControllerProtocol> add_account_controller;
  bool import_contacts = true;

  void execute() override;
  // The chain execute runs, in order.
  VLMOperationList steps() const;
};
