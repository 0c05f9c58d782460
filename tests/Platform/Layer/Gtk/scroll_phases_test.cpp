// Gesture phases given to GTK's scroll events on a manual clock: a touchpad run begins, changes
// and ends on the controller's scroll end or after 150 ms of quiet; a wheel gets no phase.
#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Layer/Gtk/ScrollPhases.h"

#include <gtest/gtest.h>

#include <vector>

namespace nova::layer {
namespace {

class ScrollPhasesTest : public ::testing::Test {
 protected:
  // The precise delta is 8 times the plain one, the same ratio that surface pixels have: -2 here
  // goes with -16.
  static InputEvent scroll(ScrollUnit unit, ScrollSource source, double delta_y) {
    InputEvent e;
    e.kind = InputKind::scroll_wheel;
    e.unit = unit;
    e.source = source;
    e.delta_y = delta_y;
    e.scrolling_delta_y = delta_y * 8;
    return e;
  }
  // Takes its event by value because the phase is written into it; the caller's event stays as it
  // was and can be sent again.
  EventPhase phase_of(InputEvent e) {
    phases.scroll(e);
    return e.phase;
  }
  // The clock moves first and the queue is drained after it, so a quiet timer that has come due
  // runs before this returns.
  void quiet_for(std::chrono::milliseconds time) {
    clock->advance(time);
    drain_main_queue();
  }

  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  ScopedClock use_clock{clock};
  std::vector<InputEvent> ended;
  // Declared last, so the clock is already in use when the phases are built, and the callback's
  // target, ended, is built before them and destroyed after them.
  ScrollPhases phases{[this](InputEvent& e) { ended.push_back(e); }};
};

TEST_F(ScrollPhasesTest, ATouchpadRunBeginsChangesAndEndsAfterQuiet) {
  const auto touchpad = scroll(ScrollUnit::surface, ScrollSource::touchpad, -2);
  EXPECT_EQ(phase_of(touchpad), EventPhase::began);
  quiet_for(std::chrono::milliseconds(100));
  EXPECT_EQ(phase_of(touchpad), EventPhase::changed);
  // The run is now 240 ms old, but its latest event came 140 ms ago, and that is what counts
  // against the 150 ms.
  quiet_for(std::chrono::milliseconds(140));
  EXPECT_EQ(phase_of(touchpad), EventPhase::changed) << "each event sets the quiet time again";
  EXPECT_TRUE(ended.empty());
  // Exactly 150 ms is enough to end the run.
  quiet_for(std::chrono::milliseconds(150));
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].phase, EventPhase::ended);
  // The closing event carries no movement, so a receiver that adds up deltas is not moved twice,
  // but it keeps the unit of the run.
  EXPECT_EQ(ended[0].delta_y, 0);
  EXPECT_EQ(ended[0].scrolling_delta_y, 0);
  EXPECT_EQ(ended[0].unit, ScrollUnit::surface);
  EXPECT_EQ(phase_of(touchpad), EventPhase::began) << "the next run begins anew";
}

TEST_F(ScrollPhasesTest, TheScrollEndEndsTheRunOnceAndAWheelHasNoPhase) {
  EXPECT_EQ(phase_of(scroll(ScrollUnit::wheel, ScrollSource::mouse, -1)), EventPhase::none);
  phases.scroll_ended();
  EXPECT_TRUE(ended.empty()) << "no run, nothing to end";

  EXPECT_EQ(phase_of(scroll(ScrollUnit::surface, ScrollSource::other, 1)), EventPhase::began);
  phases.scroll_ended();
  ASSERT_EQ(ended.size(), 1u);
  quiet_for(std::chrono::milliseconds(500));
  EXPECT_EQ(ended.size(), 1u) << "the quiet timer was withdrawn";
  // A touchpad source starts a run even with wheel units, just as surface units did above from
  // another source. Of the pairs tried here, wheel units from a mouse alone get no phase.
  EXPECT_EQ(phase_of(scroll(ScrollUnit::wheel, ScrollSource::touchpad, 1)), EventPhase::began);
}

// The object is destroyed with its quiet timer still pending. The timer must notice this when it
// comes due: it may neither reach into the destroyed object nor deliver an ended event.
TEST_F(ScrollPhasesTest, AQuietTimerOutlivingItsPhasesDoesNothing) {
  auto gone = std::make_unique<ScrollPhases>([this](InputEvent& e) { ended.push_back(e); });
  auto e = scroll(ScrollUnit::surface, ScrollSource::touchpad, 1);
  gone->scroll(e);
  gone.reset();
  quiet_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(ended.empty());
}

}  // namespace
}  // namespace nova::layer
