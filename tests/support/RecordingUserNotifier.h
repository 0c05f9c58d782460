// A user notifier that records what it is asked to show instead of showing it: the notifications
// delivered, the ids withdrawn and the badge labels, in order. Used on the main thread, as every
// notifier is.
#pragma once

#include "Platform/System/UserNotifier.h"

#include <optional>
#include <string>
#include <vector>

namespace nova::test {

class RecordingUserNotifier : public nova::UserNotifier {
 public:
  void deliver(const nova::UserNotification& n) override { delivered.push_back(n); }
  void withdraw(const std::string& id) override { withdrawn.push_back(id); }
  void set_badge(const std::optional<std::string>& label) override { badges.push_back(label); }
  void set_activation_handler(ActivationHandler) override {}
  std::vector<nova::UserNotification> delivered;
  std::vector<std::string> withdrawn;
  std::vector<std::optional<std::string>> badges;
};

}  // namespace nova::test
