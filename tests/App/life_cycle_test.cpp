/*
 * Drives the application's life cycle by hand, without real power events, network or timers. In
 * the first fixture a fired power event passes through VLMAppLifeCycle to its listeners, and the
 * tests count the starts and stops of the scripted network monitor and the refreshes asked for. In
 * the second, window changes go to a VLMActivationWatcher on a manual clock, and a change is
 * reported only after the clock has moved and the main queue has been drained.
 */
#include "App/LifeCycle/VLMActivationWatcher.h"
#include "App/LifeCycle/VLMAppLifeCycle.h"
#include "Core/Network/VLMReachability.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/System/NetworkMonitor/NetworkMonitor.h"
#include "Platform/System/PowerEvents.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

// Power events a test fires by hand.
struct HandFiredPowerEvents : nova::PowerEvents {
  // Empty until listen is called, so an empty handler also shows that nobody has connected.
  Handlers handlers;
  void listen(Handlers given) override { handlers = std::move(given); }
};

struct CountingListener : VLMAppLifeCycleProtocol {
  // Holds the monitor by reference; in the fixture reachability_ is declared before the listener
  // and so is built first.
  explicit CountingListener(VLMReachability& monitor) : monitor(monitor) {}
  VLMReachability& life_cycle_reachability() override { return monitor; }
  void app_del_refresh_inboxes() override { ++refreshes; }
  VLMReachability& monitor;
  int refreshes = 0;
};

class LifeCycle : public ::testing::Test {
 protected:
  // Connects the events but adds no listener, so a test can also see what happens without one. The
  // members are already built when this body runs, so the address of events_ is valid.
  LifeCycle() { life_cycle_.start(&events_); }

  void add_listener() { life_cycle_.life_cycle_multi_delegatex.add(listener_); }

  nova::test::LogCapture log_;
  HandFiredPowerEvents events_;
  VLMAppLifeCycle life_cycle_;
  std::shared_ptr<nova::ScriptedNetworkMonitor> network_ = std::make_shared<nova::ScriptedNetworkMonitor>();
  VLMReachability reachability_{network_};
  std::shared_ptr<CountingListener> listener_ = std::make_shared<CountingListener>(reachability_);
};

TEST_F(LifeCycle, SleepAndPowerOffStopAListeningMonitorAndLogTheirLines) {
  add_listener();
  // Pointers to members let one loop take both handlers through the same steps.
  const std::pair<std::function<void()> HandFiredPowerEvents::Handlers::*, const char*> cases[] = {
      {&HandFiredPowerEvents::Handlers::will_sleep, "receiveSleepNote"},
      {&HandFiredPowerEvents::Handlers::will_power_off, "systemWillPowerOff"},
  };
  for (const auto& [handler, line] : cases) {
    SCOPED_TRACE(line);
    reachability_.start_listening();
    // The scripted monitor is shared by both cases, so its stops are compared with the count at
    // the start of each.
    const int stops = network_->stops();
    (events_.handlers.*handler)();
    EXPECT_FALSE(reachability_.listening());
    EXPECT_EQ(network_->stops(), stops + 1);
    EXPECT_NE(log_.text().find(line), std::string::npos);
    (events_.handlers.*handler)();  // not listening: nothing more
    EXPECT_EQ(network_->stops(), stops + 1);
  }
  EXPECT_EQ(listener_->refreshes, 0);
}

TEST_F(LifeCycle, WakeStartsTheMonitorOnlyWhenStoppedAndAsksEachListenerForNewMail) {
  add_listener();
  events_.handlers.did_wake();
  EXPECT_TRUE(reachability_.listening());
  EXPECT_EQ(network_->starts(), 1);
  EXPECT_EQ(listener_->refreshes, 1);
  EXPECT_NE(log_.text().find("receiveWakeNote"), std::string::npos);

  events_.handlers.did_wake();  // already listening: only the refresh
  EXPECT_EQ(network_->starts(), 1);
  EXPECT_EQ(listener_->refreshes, 2);

  // Both listeners hand out the same monitor, yet each is asked to refresh: the first goes from 2
  // to 3, the second from 0 to 1.
  auto second = std::make_shared<CountingListener>(reachability_);
  life_cycle_.life_cycle_multi_delegatex.add(second);
  events_.handlers.did_wake();
  EXPECT_EQ(listener_->refreshes, 3);
  EXPECT_EQ(second->refreshes, 1);
}

TEST_F(LifeCycle, WithoutListenersWakeNeitherStartsTheMonitorNorRefreshes) {
  // The monitor is reached through a listener, so with none added there is nothing to start; the
  // log line is written all the same.
  events_.handlers.did_wake();
  EXPECT_FALSE(reachability_.listening());
  EXPECT_EQ(network_->starts(), 0);
  EXPECT_EQ(listener_->refreshes, 0);
  EXPECT_NE(log_.text().find("receiveWakeNote"), std::string::npos);
}

TEST_F(LifeCycle, StartConnectsOnceAndTheFlagsStartFalse) {
  HandFiredPowerEvents other;
  // The fixture has already started it with events_, so this second call must leave the other
  // source's handlers empty.
  life_cycle_.start(&other);
  EXPECT_FALSE(other.handlers.did_wake);
  EXPECT_FALSE(life_cycle_.terminating);
  EXPECT_FALSE(life_cycle_.dirty_close);
}

class Activation : public ::testing::Test {
 protected:
  // Both steps are needed: the clock makes the delayed report due, and draining the main queue
  // lets it run.
  void settle() {
    clock_->advance(VLMActivationWatcher::settle_delay);
    nova::drain_main_queue();
  }

  std::shared_ptr<nova::ManualClock> clock_ = std::make_shared<nova::ManualClock>();
  // The counters come before the watcher, whose callbacks write to them, so they are initialised
  // first and destroyed last.
  int became = 0;
  int resigned = 0;
  std::shared_ptr<VLMActivationWatcher> watcher_ = VLMActivationWatcher::make(
      {.did_become_active = [this] { ++became; }, .did_resign_active = [this] { ++resigned; }}, clock_);
};

TEST_F(Activation, AWindowTurningActiveCountsOnceItHasStayedSo) {
  watcher_->windows_changed(true);
  // The clock has not moved yet, so draining alone must report nothing.
  nova::drain_main_queue();
  EXPECT_EQ(became, 0);
  settle();
  EXPECT_EQ(became, 1);
  EXPECT_TRUE(watcher_->active());
  watcher_->windows_changed(true);  // another window: still active
  settle();
  EXPECT_EQ(became, 1);
}

TEST_F(Activation, MovingBetweenWindowsReportsNothingAndLeavingThemAllResigns) {
  watcher_->application_activated();
  // Unlike a window change, this is reported at once, without settling.
  EXPECT_EQ(became, 1);
  // The clock stands still between the two calls, so the loss never lasts for the settle delay and
  // neither counter moves.
  watcher_->windows_changed(false);
  watcher_->windows_changed(true);  // the next window took over in time
  settle();
  EXPECT_EQ(resigned, 0);
  EXPECT_EQ(became, 1);
  watcher_->windows_changed(false);
  settle();
  EXPECT_EQ(resigned, 1);
  EXPECT_FALSE(watcher_->active());
}

TEST_F(Activation, AnActivationWhileActiveIsReportedAgain) {
  watcher_->application_activated();
  watcher_->application_activated();  // a second launch brings the windows forward again
  EXPECT_EQ(became, 2);
}

}  // namespace
