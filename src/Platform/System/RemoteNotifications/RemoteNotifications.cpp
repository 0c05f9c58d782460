#include "Platform/System/RemoteNotifications/RemoteNotifications.h"

#include "Platform/Dispatch/DispatchQueue.h"

#include <nlohmann/json.hpp>

namespace nova {

RemoteNotifications& RemoteNotifications::shared() {
  static auto* center = new RemoteNotifications();
  return *center;
}

void RemoteNotifications::set_delegate(std::weak_ptr<RemoteNotificationDelegate> delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
}

std::weak_ptr<RemoteNotificationDelegate> RemoteNotifications::current_delegate() const {
  std::lock_guard lock(mutex_);
  return delegate_;
}

unsigned RemoteNotifications::enabled_types() const {
  std::lock_guard lock(mutex_);
  return enabled_types_;
}

void RemoteNotifications::register_for_remote_notifications(unsigned /*types*/) {
  DispatchQueue::main()->async([weak = current_delegate()] {
    if (auto listener = weak.lock()) listener->did_fail_to_register_for_remote_notifications({no_service_message});
  });
}

void RemoteNotifications::inject_device_token(std::vector<std::uint8_t> device_token, unsigned enabled) {
  {
    std::lock_guard lock(mutex_);
    enabled_types_ = enabled;
  }
  DispatchQueue::main()->async([weak = current_delegate(), token = std::move(device_token)] {
    if (auto listener = weak.lock()) listener->did_register_for_remote_notifications(token);
  });
}

void RemoteNotifications::inject_notification(nlohmann::json user_info) {
  DispatchQueue::main()->async([weak = current_delegate(), info = std::move(user_info)] {
    if (auto listener = weak.lock()) listener->did_receive_remote_notification(info);
  });
}

}  // namespace nova
