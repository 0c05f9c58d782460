// The first-account check of the start-up: when no enabled Gmail account exists, the
// add-account chain runs (the sign-in window); otherwise the check cancels itself and with it
// the add-account step.
#pragma once

#include "Accounts/Manager/VLMAccountManager.h"
#include "Accounts/SignIn/VLMAddAccountCreateViewController.h"
#include "Core/Operations/VLMBaseOperation.h"
#include "Core/Operations/VLMDataOperation.h"

#include <memory>

class VLMAccountCheckAddFirstDataOperation : public VLMDataOperation<void> {
 public:
  VLMAccountCheckAddFirstDataOperation();
  void transaction_body(nova::data::Transaction& transaction) override;
  // Cancels itself after the transaction when an enabled Gmail account exists.
  void finish_operation(VLMValue result, std::optional<VLMError> error, bool change_state) override;

 private:
  bool has_account_ = false;
};

class VLMAccountCheckAddFirstOperation : public VLMBaseOperation {
 public:
  VLMAccountCheckAddFirstOperation();

  // The manager that selects the new account (the shared one when absent).
  std::shared_ptr<VLMAccountManagerProtocol> xaccount_protocol;
  std::shared_ptr<VLMAddAccountCreateViewControllerProtocol> add_account_controller;

  void execute() override;
};
