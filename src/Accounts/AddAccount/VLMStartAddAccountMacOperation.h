// The first step of adding an account: opens the sign-in window (modal) and waits for the
// user. Its result is the session fetcher service authorised by the new sign-in. The window is
// closed on the main queue whenever the step finishes; the chain does not wait for that.
#pragma once

#include "Accounts/Google/VLMGmailUtility.h"
#include "Core/Operations/VLMOperation.h"
#include "Platform/Google/OAuthTypes.h"
#include "Platform/Google/SessionFetcherService.h"
#include "Toolkit/Windows/VLMWindowProtocols.h"

#include <memory>
#include <optional>
#include <string>

class VLMOAuthWindowController;

class VLMStartAddAccountMacOperation : public VLMOperation<std::shared_ptr<nova::google::SessionFetcherService>> {
 public:
  std::optional<std::string> mail;
  std::optional<VLMGmailUtility::OAuthConfig> config;
  std::shared_ptr<VLMManageWindowControllerProtocol> window_manager;
  std::shared_ptr<VLMOAuthWindowController> window_controller;
  bool modal_session = false;

  void execute() override;
  void finish(VLMValue result, std::optional<VLMError> error) override;

  virtual void open_sign_in();
  virtual void sign_in_finished(std::optional<VLMError> error, std::optional<nova::google::AuthState> state);
  virtual void close_sign_in();
};
