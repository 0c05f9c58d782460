// The application delegate: the service settings of the launch, the data step, the start-up
// operation on its serial queue, and the keeper of the secondary windows (the sign-in window's
// controller while it is open).
#pragma once

#include "Platform/Dispatch/OperationQueue.h"
#include "Toolkit/Windows/VLMWindowProtocols.h"

#include <functional>
#include <memory>

class VLMGenericWindowController;

class VLMAppDelegate : public VLMManageWindowControllerProtocol, public std::enable_shared_from_this<VLMAppDelegate> {
 public:
  // The OAuth client settings (user-defaults keys, overridden by the environment variables
  // NOVA_OAUTH_CLIENT_ID and NOVA_OAUTH_CLIENT_SECRET), the start-up scopes, the mailing list
  // of the newsletter sign-up and what the sync installs (the add-account folder listing).
  static void setup_services();

  // The data step, then the start-up operation; `started` runs on the main queue when the store
  // could not be opened (false) or once the start-up operation has finished (true).
  void launch(std::function<void(bool)> started = {});

  void window_controller_opened(const std::shared_ptr<VLMGenericWindowController>& controller) override;
  void window_controller_closed(const std::shared_ptr<VLMGenericWindowController>& controller) override;

  std::shared_ptr<VLMGenericWindowController> my_add_account_controller;
  nova::OperationQueue startup_queue{"startup", 1};

  static constexpr const char* client_id_key = "google_oauth_client_id";
  static constexpr const char* client_secret_key = "google_oauth_client_secret";
  // "automatic" (the default), "embedded" or "browser"; NOVA_SIGN_IN_FLOW overrides it.
  static constexpr const char* sign_in_flow_key = "sign_in_flow";
  // Seconds the browser sign-in waits (10 minutes unless set); NOVA_SIGN_IN_TIMEOUT overrides it.
  static constexpr const char* sign_in_timeout_key = "sign_in_browser_timeout";
};
