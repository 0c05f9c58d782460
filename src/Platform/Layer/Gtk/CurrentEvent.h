// The event each window is delivering right now: a host widget makes the event it hands to its
// tree its window's current one for as long as the delivery runs (deliveries nest). Main thread
// only.
#pragma once

namespace nova::layer {

struct InputEvent;

class CurrentEvent {
 public:
  class Scope {
   public:
    // `window` identifies the window (its GtkRoot); the event must outlive the scope.
    Scope(const void* window, const InputEvent& event);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
  };

  // The innermost event the window is delivering, or null.
  static const InputEvent* of_window(const void* window);
};

}  // namespace nova::layer
