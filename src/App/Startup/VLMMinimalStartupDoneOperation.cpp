/*
 * Runs the last checks of start-up and then sets the background work going. The configured paths
 * are checked first; a failure goes both to the delegate and to the caller, and on success the
 * delegate hears before the cycle and the IDLE manager start.
 */
#include "App/Startup/VLMMinimalStartupDoneOperation.h"

#include "Contacts/Avatars/VLMIconManager.h"
#include "Core/Config/VLMConfig.h"
#include "Core/Logging/VLMLog.h"
#include "Platform/Dispatch/DispatchQueue.h"

std::string VLMMinimalStartupDoneOperation::accounts_event_name(VLMAccountManager& accounts) {
  return "accounts_" + std::to_string(accounts.enabled_accounts(true).size());
}

void VLMMinimalStartupDoneOperation::execute() {
  std::shared_ptr<VLMAccountManager> manager = accounts ? accounts : VLMAccountManager::shared();
  // The closure shares ownership of the manager, which may be needed after this step has ended.
  // The event is queued before the checks, so a failing start-up sends it too.
  nova::DispatchQueue::main()->async([manager] { log_custom_event(accounts_event_name(*manager)); });

  VLMConfig& settings = config ? *config : VLMConfig::shared();
  VLMIconManager& icon_manager = icons ? *icons : VLMIconManager::shared();
  std::optional<std::filesystem::path> icon_folder;
  if (settings.app_icons_path) icon_folder = *settings.app_icons_path;
  std::optional<VLMError> failure = icon_manager.activate(icon_folder);
  // Tested only if the icons were activated, so an icon error is not replaced by this one.
  if (!failure && !settings.app_attach_cache_path) failure = VLMError(path_error::invalid_path);
  if (failure) {
    // The delegate is held weakly; if it is gone, the error still leaves through the throw.
    if (auto delegate = startup_delegate.lock()) delegate->startup_failed(*failure);
    throw *failure;
  }
  if (auto delegate = startup_delegate.lock()) delegate->startup_completed();
  (cycle ? cycle : VLMAppCycleManager::shared())->start_cycle();
  (idle ? idle : VLMIdleManager::shared())->start();
  finish(VLMValue(), std::nullopt);
}
