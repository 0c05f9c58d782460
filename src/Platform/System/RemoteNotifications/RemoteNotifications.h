// The desktop's remote (server-pushed) notifications. Linux has no remote-notification service
// a desktop application can register with, so a registration is always answered with a
// failure; tests hand in a device token and received notifications themselves, as a service
// would. Every answer reaches the delegate on the main queue.
//
//   nova::RemoteNotifications::shared().set_delegate(delegate);
//   nova::RemoteNotifications::shared().register_for_remote_notifications(
//       nova::RemoteNotificationTypes::badge | nova::RemoteNotificationTypes::sound |
//       nova::RemoteNotificationTypes::alert);  // later, on the main queue: did_fail_to_register
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace nova {

// The kinds of remote notification an application asks for, as bits.
namespace RemoteNotificationTypes {
constexpr unsigned none = 0;
constexpr unsigned badge = 1u << 0;
constexpr unsigned sound = 1u << 1;
constexpr unsigned alert = 1u << 2;
}  // namespace RemoteNotificationTypes

struct RemoteNotificationError {
  std::string message;
};

class RemoteNotificationDelegate {
 public:
  virtual ~RemoteNotificationDelegate() = default;
  virtual void did_register_for_remote_notifications(const std::vector<std::uint8_t>& device_token) = 0;
  virtual void did_fail_to_register_for_remote_notifications(const RemoteNotificationError& error) = 0;
  // The notification's user information (a JSON object, as a service delivers it).
  virtual void did_receive_remote_notification(const nlohmann::json& user_info) = 0;
};

class RemoteNotifications {
 public:
  // The text of the registration failure on this desktop.
  static constexpr const char* no_service_message = "no remote notification service on this desktop";

  static RemoteNotifications& shared();
  RemoteNotifications() = default;

  // Who hears the answers; held weakly. Any thread.
  void set_delegate(std::weak_ptr<RemoteNotificationDelegate> delegate);

  // Asks for remote notifications of `types`. The answer comes on the main queue: here always
  // did_fail_to_register_for_remote_notifications with no_service_message.
  void register_for_remote_notifications(unsigned types);
  // The types the user allows for this application; none on this desktop unless a test set them.
  unsigned enabled_types() const;

  // ---- What a service would deliver (tests) ----
  // A successful registration: `enabled` becomes enabled_types(), then the delegate hears of
  // the token on the main queue.
  void inject_device_token(std::vector<std::uint8_t> device_token, unsigned enabled = RemoteNotificationTypes::none);
  // A received notification, told to the delegate on the main queue.
  void inject_notification(nlohmann::json user_info);

 private:
  // The delegate at the time of the call: an answer goes to the one set when it was made.
  std::weak_ptr<RemoteNotificationDelegate> current_delegate() const;

  mutable std::mutex mutex_;
  std::weak_ptr<RemoteNotificationDelegate> delegate_;
  unsigned enabled_types_ = RemoteNotificationTypes::none;
};

}  // namespace nova
