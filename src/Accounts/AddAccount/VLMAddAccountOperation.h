// Turns a Google sign-in into a stored Gmail account: the sign-in window, the account's
// profile, user information and picture, the stored account, then the completion steps (welcome
// sheet, folders, selection, aliases, order). Finishes with no result and the first error a
// step passed up.
#pragma once

#include "Accounts/Manager/VLMAccountManager.h"
#include "Accounts/SignIn/VLMAddAccountCreateViewController.h"
#include "Core/Operations/VLMBaseOperation.h"

#include <memory>
#include <optional>
#include <string>

class VLMAddAccountOperation : public VLMBaseOperation {
 public:
  // The address suggested on the sign-in page.
  std::optional<std::string> mail;
  std::shared_ptr<VLMAddAccountCreateViewControllerProtocol> add_account_controller;
  // The manager that selects the new account; the shared one when absent.
  std::shared_ptr<VLMAccountManagerProtocol> xaccount_protocol;

  void execute() override;
};
