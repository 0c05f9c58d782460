// The desktop's user notifications and the application's badge, behind one interface: the
// desktop's own notifier installs itself at start-up (the App), tests install a recorder.
// Without one, deliveries and badge changes are dropped. Call on the main thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace nova {

struct UserNotification {
  std::string id;                                // withdraws it again
  std::string title;                             // plain text
  std::string body;                              // plain text
  std::map<std::string, std::string> user_info;  // handed back on a click
  // The sound to play; cleared explicitly (no sound) or left unset (the desktop's choice,
  // which for a notification without a sound name is none).
  std::optional<std::string> sound_name;
  bool sound_cleared = false;
};

class UserNotifier {
 public:
  // A click on a delivered notification: its id and user information.
  using ActivationHandler = std::function<void(const std::string& id, const std::map<std::string, std::string>& info)>;

  virtual ~UserNotifier() = default;
  virtual void deliver(const UserNotification& notification) = 0;
  virtual void withdraw(const std::string& id) = 0;
  // The badge label; absent: no badge.
  virtual void set_badge(const std::optional<std::string>& label) = 0;
  // Who hears the clicks (the application delegate).
  virtual void set_activation_handler(ActivationHandler handler) = 0;

  // The installed notifier, or null.
  static std::shared_ptr<UserNotifier> shared();
  static void install(std::shared_ptr<UserNotifier> notifier);
};

}  // namespace nova
