// Gesture phases for GTK's scroll events, which carry none: a touchpad (or any surface-unit)
// scroll is phased; a phase begins with the first such event after `quiet` without one, and
// ends with the scroll controller's scroll end or after `quiet` without such events, when an
// ended event (no deltas) is handed on. A classic wheel's events keep no phase. GTK sends no
// momentum phases.
//
// Main thread only; the quiet timer runs on the main queue on Clock::current().
#pragma once

#include "Platform/Dispatch/Clock.h"
#include "Platform/Layer/InputEvent.h"

#include <functional>
#include <memory>

namespace nova {
class ScheduledWork;
}

namespace nova::layer {

class ScrollPhases {
 public:
  static constexpr Duration quiet = std::chrono::milliseconds(150);

  // `end` is handed the ended event of a phase.
  explicit ScrollPhases(std::function<void(InputEvent&)> end);
  ~ScrollPhases();
  ScrollPhases(const ScrollPhases&) = delete;
  ScrollPhases& operator=(const ScrollPhases&) = delete;

  // Gives a scroll event its phase: began or changed when it is phased, none otherwise.
  void scroll(InputEvent& event);
  // The scroll controller's scroll end: the phase going on ends now.
  void scroll_ended();
  bool in_phase() const { return in_phase_; }

  // True for the events that have phases: surface units or a touchpad.
  static bool is_phased(const InputEvent& event);

 private:
  void end_phase();

  std::function<void(InputEvent&)> end_;
  bool in_phase_ = false;
  InputEvent last_;
  std::shared_ptr<ScheduledWork> quiet_timer_;
  // The quiet timer's way back to this object while it lives.
  std::shared_ptr<ScrollPhases*> self_ = std::make_shared<ScrollPhases*>(this);
};

}  // namespace nova::layer
