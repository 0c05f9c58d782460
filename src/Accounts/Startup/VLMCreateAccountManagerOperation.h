// The first step of the start-up: the unified account and its folders, its visibility, the
// sign-in of a first Gmail account when there is none, and the selection of the account to show.
// Its completion (vlm_create_account_manager_completion) logs an error and shows it, unless the
// user cancelled the sign-in.
#pragma once

#include "Accounts/Manager/VLMAccountManager.h"
#include "Accounts/SignIn/VLMAddAccountCreateViewController.h"
#include "Core/Operations/VLMBaseOperation.h"

#include <memory>

class VLMCreateAccountManagerOperation : public VLMBaseOperation {
 public:
  std::shared_ptr<VLMAccountManagerProtocol> xaccount_protocol;
  std::shared_ptr<VLMAddAccountCreateViewControllerProtocol> add_account_controller;

  void execute() override;
};

// The start-up's complete block for it.
void vlm_create_account_manager_completion(VLMBaseOperation& operation);
