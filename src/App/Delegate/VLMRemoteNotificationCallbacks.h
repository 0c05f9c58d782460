// The application delegate's side of remote notifications: a device token is kept in VLMConfig
// as lower-case hex, every registration answer (token or failure) records whether the user
// allows remote notifications and queues one push pass on the refresh cycle's
// refresh_push_queue, and a received notification whose "mail" is a non-empty text refreshes
// that account's inbox. The callbacks come on the main thread.
#pragma once

#include "Platform/System/RemoteNotifications/RemoteNotifications.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class VLMAppCycleManager;
class VLMConfig;

class VLMRemoteNotificationCallbacks : public nova::RemoteNotificationDelegate {
 public:
  // What the callbacks act on; an absent one is the process-wide one.
  struct Targets {
    VLMConfig* config = nullptr;
    std::shared_ptr<VLMAppCycleManager> cycle;
    nova::RemoteNotifications* service = nullptr;
    // Refreshes an account's inbox by its address; absent: the cycle's refresh_account_inbox.
    std::function<void(const std::string& mail)> refresh_inbox;
  };

  VLMRemoteNotificationCallbacks() = default;
  explicit VLMRemoteNotificationCallbacks(Targets targets) : targets_(std::move(targets)) {}

  // Makes a set of callbacks the service's delegate and registers for the types badge, sound
  // and alert; the answer comes later on the main queue. Keep the returned object.
  static std::shared_ptr<VLMRemoteNotificationCallbacks> register_at_startup(Targets targets);
  static std::shared_ptr<VLMRemoteNotificationCallbacks> register_at_startup() { return register_at_startup(Targets()); }

  // application:didRegisterForRemoteNotificationsWithDeviceToken:
  void did_register_for_remote_notifications(const std::vector<std::uint8_t>& device_token) override;
  // application:didFailToRegisterForRemoteNotificationsWithError:
  void did_fail_to_register_for_remote_notifications(const nova::RemoteNotificationError& error) override;
  // application:didReceiveRemoteNotification:
  void did_receive_remote_notification(const nlohmann::json& user_info) override;

  // Two lower-case hex digits per byte, no separator: 0A FF 00 gives "0aff00".
  static std::string token_text(const std::vector<std::uint8_t>& device_token);

 private:
  VLMConfig& config() const;
  std::shared_ptr<VLMAppCycleManager> cycle() const;
  nova::RemoteNotifications& service() const;
  void record_permission_and_push() const;

  Targets targets_;
};
