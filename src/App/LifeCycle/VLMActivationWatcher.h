// When the application becomes active and when it resigns: it becomes active when it is
// activated (a second launch, the desktop asking for it) or when one of its windows turns active
// after none was; it resigns when no window has been active for 200 ms. A window turning active
// is also taken after 200 ms, so that moving between two of Nova's windows (one window inactive
// for a moment) reports nothing. Reports come on the main queue; main thread.
#pragma once

#include "Platform/Dispatch/Clock.h"

#include <functional>
#include <memory>

namespace Gtk {
class Application;
class Window;
}  // namespace Gtk

class VLMActivationWatcher : public std::enable_shared_from_this<VLMActivationWatcher> {
 public:
  struct Handlers {
    std::function<void()> did_become_active;
    std::function<void()> did_resign_active;
  };
  static constexpr std::chrono::milliseconds settle_delay{200};

  // `clock` null: the current clock.
  static std::shared_ptr<VLMActivationWatcher> make(Handlers handlers, std::shared_ptr<nova::Clock> clock = nullptr);
  ~VLMActivationWatcher();

  // Follows the active flag of every window of the application, present and future.
  void watch(Gtk::Application& application);

  // The application was activated: active now.
  void application_activated();
  // Whether any window of the application is active, after a change of one.
  void windows_changed(bool any_window_active);

  bool active() const { return active_; }

 private:
  VLMActivationWatcher(Handlers handlers, std::shared_ptr<nova::Clock> clock);
  void settle(bool to_active);
  void cancel_pending();
  void watch_window(Gtk::Window& window);

  Handlers handlers_;
  std::shared_ptr<nova::Clock> clock_;
  bool active_ = false;
  // The state the pending wake-up would report; meaningful while pending_ is set.
  bool pending_to_active_ = false;
  std::optional<nova::ClockWakeupId> pending_;
  Gtk::Application* application_ = nullptr;
};
