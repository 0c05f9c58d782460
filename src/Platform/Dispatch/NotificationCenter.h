// Named notifications between parts of the application.
//
//   auto token = nova::NotificationCenter::default_center().add_observer(
//       "dark_mode_changed_noty", nullptr, [](const nova::Notification& n) { ... });
//   nova::NotificationCenter::default_center().post("pref_show_icons", {{"pref_info", int64_t{1}}});
//
// An observer names the notification it wants (an empty name: every notification) and,
// optionally, the sender it wants (nullptr: any sender). Without a queue it is called on the
// posting thread, inside post(), in the order observers were added; with a queue the
// notification is handed to that queue (a copy of it) and post() returns at once.
// An observation ends when its token is destroyed or reset; after that no new call of the
// observer begins (a call already running on another thread may still be finishing). Observers
// may add and remove observations, and post, from inside a call.
#pragma once

#include "Platform/Dispatch/DispatchQueue.h"

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace nova {

// Values of any type by key; readers take them out with std::any_cast.
using UserInfo = std::map<std::string, std::any>;

struct Notification {
  std::string name;
  // The sender, used only for matching observers that asked for one sender; may be null.
  const void* object = nullptr;
  UserInfo user_info;

  // The value under `key` when it holds a T, else nullptr.
  template <class T>
  const T* value(const std::string& key) const {
    auto it = user_info.find(key);
    return it == user_info.end() ? nullptr : std::any_cast<T>(&it->second);
  }
};

class NotificationCenter;

// Ends its observation when destroyed or reset. Move-only.
class [[nodiscard]] ObserverToken {
 public:
  ObserverToken() = default;
  ~ObserverToken() { reset(); }
  ObserverToken(ObserverToken&& other) noexcept;
  ObserverToken& operator=(ObserverToken&& other) noexcept;
  ObserverToken(const ObserverToken&) = delete;
  ObserverToken& operator=(const ObserverToken&) = delete;

  // Ends the observation now (nothing when already ended).
  void reset();
  bool active() const { return id_ != 0; }

 private:
  friend class NotificationCenter;
  struct Registry;
  ObserverToken(std::weak_ptr<Registry> registry, std::uint64_t id) : registry_(std::move(registry)), id_(id) {}
  std::weak_ptr<Registry> registry_;
  std::uint64_t id_ = 0;
};

class NotificationCenter {
 public:
  using Observer = std::function<void(const Notification&)>;

  NotificationCenter();
  ~NotificationCenter();
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  // The process-wide centre.
  static NotificationCenter& default_center();

  // Starts an observation. `name` empty: every notification; `queue` nullptr: called on the
  // posting thread; `object` nullptr: from any sender.
  ObserverToken add_observer(std::string name, std::shared_ptr<DispatchQueue> queue, Observer observer,
                             const void* object = nullptr);

  void post(const Notification& notification);
  void post(std::string name, UserInfo user_info = {}, const void* object = nullptr);

  // Observations currently active (diagnostics and tests).
  std::size_t observer_count() const;

 private:
  std::shared_ptr<ObserverToken::Registry> registry_;
};

// Names of the application's own activation notifications, posted on the main thread by the
// application shell.
inline constexpr const char* application_will_resign_active_notification = "application_will_resign_active";
inline constexpr const char* application_did_become_active_notification = "application_did_become_active";

}  // namespace nova
