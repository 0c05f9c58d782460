// The start-up operation, run once the store is open: the account manager's set-up (the
// unified account, the first-account sign-in, the selection), then "minimal_startup_done" (the
// interface goes live, the refresh cycle and IDLE start), then the refresh of every account's
// send-as aliases, then (unless `import_contacts` is off) the hourly import of the address
// book. Each step runs whatever happened to the one before. Without an add-account controller
// the operation fails with data_error.missing_add_account_view_controller and no step runs.
#pragma once

#include "Accounts/Manager/VLMAccountManager.h"
#include "Accounts/SignIn/VLMAddAccountCreateViewController.h"
#include "App/Startup/VLMStartupOperationProtocol.h"
#include "Core/Operations/VLMBaseOperation.h"

#include <memory>

class VLMStartupOperation : public VLMBaseOperation {
 public:
  std::shared_ptr<VLMAccountManagerProtocol> xaccount_protocol;
  std::shared_ptr<VLMAddAccountCreateViewControllerProtocol> add_account_controller;
  bool import_contacts = true;
  // Told (held weakly by the chain) when the interface may go live.
  std::shared_ptr<VLMStartupOperationProtocol> startup_delegate;

  void execute() override;
  // The chain execute runs, in order.
  VLMOperationList steps() const;
};
