// Shows the welcome sheet for a new account and waits for its answer: the sheet's GO button
// finishes this operation with a VLMAccountPushNewsletterChoose.
#pragma once

#include "Accounts/SignIn/VLMAddAccountCreateViewController.h"
#include "Accounts/SignIn/VLMAddAccountViewController.h"
#include "Core/Operations/VLMBaseOperation.h"
#include "Store/Shadows/VLMAccountShadow.h"

#include <memory>

class VLMAddAccountInterfaceOperation : public VLMBaseOperation, public VLMAddAccountResultViewControllerProtocol {
 public:
  std::shared_ptr<VLMAccountShadow> account_shadow;
  std::shared_ptr<VLMAddAccountCreateViewControllerProtocol> add_account_controller;

  void execute() override;
  void finish_operation(VLMValue result, std::optional<VLMError> error, bool change_state) override;

 private:
  void present_sheet();
};
