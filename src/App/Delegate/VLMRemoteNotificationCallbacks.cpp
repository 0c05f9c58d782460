#include "App/Delegate/VLMRemoteNotificationCallbacks.h"

#include "Core/Config/VLMConfig.h"
#include "Core/Logging/VLMLog.h"
#include "Sync/Cycle/VLMAppCycleManager.h"
#include "Sync/Push/VLMPushMultipleAccountOperation.h"

#include <nlohmann/json.hpp>

std::shared_ptr<VLMRemoteNotificationCallbacks> VLMRemoteNotificationCallbacks::register_at_startup(Targets targets) {
  auto callbacks = std::make_shared<VLMRemoteNotificationCallbacks>(std::move(targets));
  nova::RemoteNotifications& service = callbacks->service();
  service.set_delegate(callbacks);
  service.register_for_remote_notifications(nova::RemoteNotificationTypes::badge | nova::RemoteNotificationTypes::sound |
                                            nova::RemoteNotificationTypes::alert);
  return callbacks;
}

VLMConfig& VLMRemoteNotificationCallbacks::config() const {
  return targets_.config ? *targets_.config : VLMConfig::shared();
}

std::shared_ptr<VLMAppCycleManager> VLMRemoteNotificationCallbacks::cycle() const {
  return targets_.cycle ? targets_.cycle : VLMAppCycleManager::shared();
}

nova::RemoteNotifications& VLMRemoteNotificationCallbacks::service() const {
  return targets_.service ? *targets_.service : nova::RemoteNotifications::shared();
}

std::string VLMRemoteNotificationCallbacks::token_text(const std::vector<std::uint8_t>& device_token) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(device_token.size() * 2);
  for (std::uint8_t byte : device_token) {
    text.push_back(digits[byte >> 4]);
    text.push_back(digits[byte & 0x0F]);
  }
  return text;
}

void VLMRemoteNotificationCallbacks::record_permission_and_push() const {
  config().notification_user_permission_enabled = service().enabled_types() != nova::RemoteNotificationTypes::none;
  cycle()->refresh_push_queue.add_operation(std::make_shared<VLMPushMultipleAccountOperation>());
}

void VLMRemoteNotificationCallbacks::did_register_for_remote_notifications(const std::vector<std::uint8_t>& device_token) {
  const std::string text = token_text(device_token);
  ::log_verbose("didRegisterForRemoteNotificationsWithDeviceToken <" + text + ">");
  config().apn_token = text;
  record_permission_and_push();
}

void VLMRemoteNotificationCallbacks::did_fail_to_register_for_remote_notifications(
    const nova::RemoteNotificationError& error) {
  ::log_error("didFailToRegisterForRemoteNotificationsWithError " + error.message);
  record_permission_and_push();
}

void VLMRemoteNotificationCallbacks::did_receive_remote_notification(const nlohmann::json& user_info) {
  ::log_verbose("didReceiveRemoteNotification " + user_info.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  if (!user_info.is_object()) return;
  const auto mail = user_info.find("mail");
  if (mail == user_info.end() || !mail->is_string()) return;
  const std::string& address = mail->get_ref<const std::string&>();
  if (address.empty()) return;
  if (targets_.refresh_inbox) {
    targets_.refresh_inbox(address);
  } else {
    cycle()->refresh_account_inbox(address, [](std::optional<VLMError>) {});
  }
}
