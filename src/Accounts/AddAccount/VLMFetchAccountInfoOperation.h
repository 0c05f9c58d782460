// The second step of adding an account: with the new sign-in's session fetcher service it
// fetches the Gmail profile, the user information and the user's picture (each may fail without
// failing the step). Its result is the VLMAccountInfo.
#pragma once

#include "Accounts/AddAccount/VLMAccountInfo.h"
#include "Core/Operations/VLMOperation.h"
#include "Platform/Google/SessionFetcherService.h"

#include <memory>

class VLMFetchAccountInfoOperation : public VLMOperation<std::shared_ptr<VLMAccountInfo>> {
 public:
  std::shared_ptr<nova::google::SessionFetcherService> service;

  void execute() override;
};
