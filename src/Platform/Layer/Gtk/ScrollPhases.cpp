/*
 * Keeps a two-state machine in in_phase_: scroll opens or continues a phase and restarts the quiet
 * timer, and the timer or scroll_ended closes it through end_phase.
 */
#include "Platform/Layer/Gtk/ScrollPhases.h"

#include "Platform/Dispatch/DispatchQueue.h"

namespace nova::layer {

ScrollPhases::ScrollPhases(std::function<void(InputEvent&)> end) : end_(std::move(end)) {}

ScrollPhases::~ScrollPhases() {
  if (quiet_timer_) quiet_timer_->cancel();
}

bool ScrollPhases::is_phased(const InputEvent& event) {
  return event.unit == ScrollUnit::surface || event.source == ScrollSource::touchpad;
}

void ScrollPhases::scroll(InputEvent& event) {
  if (!is_phased(event)) {
    event.phase = EventPhase::none;
    return;
  }
  event.phase = in_phase_ ? EventPhase::changed : EventPhase::began;
  in_phase_ = true;
  last_ = event;
  if (quiet_timer_) quiet_timer_->cancel();
  // The timer's work holds a weak reference, so if it runs after this object is gone it does
  // nothing.
  std::weak_ptr<ScrollPhases*> weak = self_;
  quiet_timer_ = DispatchQueue::main()->after(quiet, [weak] {
    if (auto self = weak.lock()) (*self)->end_phase();
  });
}

void ScrollPhases::scroll_ended() { end_phase(); }

void ScrollPhases::end_phase() {
  if (quiet_timer_) quiet_timer_->cancel();
  quiet_timer_.reset();
  // A scroll end that comes after the timer closed the phase hands on no second ended event.
  if (!in_phase_) return;
  in_phase_ = false;
  InputEvent ended = last_;
  ended.phase = EventPhase::ended;
  ended.delta_x = ended.delta_y = 0;
  ended.scrolling_delta_x = ended.scrolling_delta_y = 0;
  if (end_) end_(ended);
}

}  // namespace nova::layer
