/*
 * Drives repeating timers from a ManualClock, so minutes of timer time pass without real waiting.
 * Advancing the clock hands due ticks to a dispatch queue, and an empty sync on that serial queue
 * then waits until they have run before the count is read. TimerRig bundles these steps; the last
 * two tests build their own timers, because one destroys its timer from the callback and the other
 * passes no queue.
 */
#include "Platform/Dispatch/RepeatingTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace std::chrono_literals;

namespace {

// A timer on a manual clock whose ticks land on a serial queue the test can wait for.
struct TimerRig {
  std::shared_ptr<nova::ManualClock> clock = std::make_shared<nova::ManualClock>();
  std::shared_ptr<nova::DispatchQueue> queue = nova::DispatchQueue::serial("test.timer");
  std::atomic<int> ticks{0};

  std::unique_ptr<nova::RepeatingTimer> make(nova::RepeatMode mode = nova::RepeatMode::infinite) {
    // The callback keeps a pointer to the rig, so the rig must outlive the timer; the tests
    // declare it first for that reason.
    return std::make_unique<nova::RepeatingTimer>(
        30s, mode, 0ns, queue, [this](nova::RepeatingTimer&) { ticks.fetch_add(1); }, clock);
  }
  // Moves time on and waits until the ticks it caused have run.
  int advance(nova::Duration by) {
    // The clock moves before the sync, because the sync waits only for ticks already on the queue.
    clock->advance(by);
    queue->sync([] {});
    return ticks.load();
  }
};

}  // namespace

TEST(RepeatingTimer, TicksEveryIntervalOnlyWhileRunning) {
  TimerRig rig;
  auto timer = rig.make();
  EXPECT_EQ(timer->state(), nova::RepeatingTimer::State::paused);
  EXPECT_EQ(rig.advance(60s), 0);  // created paused

  EXPECT_TRUE(timer->start());
  EXPECT_FALSE(timer->start());  // starting a running timer changes nothing
  EXPECT_EQ(rig.advance(29s), 0);
  EXPECT_EQ(rig.advance(1s), 1);
  // One step of 90 s covers three intervals of 30 s and yields three separate ticks, not one
  // merged tick.
  EXPECT_EQ(rig.advance(90s), 4);

  EXPECT_TRUE(timer->pause());
  EXPECT_FALSE(timer->pause());
  EXPECT_EQ(rig.advance(120s), 4);

  EXPECT_TRUE(timer->start());  // a full interval again from now
  EXPECT_EQ(rig.advance(29s), 4);
  EXPECT_EQ(rig.advance(1s), 5);
  EXPECT_EQ(timer->tick_count(), 5u);
}

TEST(RepeatingTimer, FireTicksOnceAtOnceWithOrWithoutPausing) {
  TimerRig rig;
  auto timer = rig.make();
  timer->start();
  rig.advance(20s);
  timer->fire(false);
  // Advancing by zero moves no time and only waits for the fired tick. The 10 s that follow
  // complete the interval begun 20 s before fire(false).
  EXPECT_EQ(rig.advance(0s), 1);
  EXPECT_TRUE(timer->is_running());
  EXPECT_EQ(rig.advance(10s), 2);  // the schedule stayed as it was

  timer->fire(true);
  EXPECT_EQ(rig.advance(0s), 3);
  EXPECT_EQ(timer->state(), nova::RepeatingTimer::State::paused);
  EXPECT_EQ(rig.advance(60s), 3);

  timer->fire(false);  // a paused timer ticks once and stays paused
  EXPECT_EQ(rig.advance(60s), 4);
  EXPECT_EQ(timer->state(), nova::RepeatingTimer::State::paused);
}

TEST(RepeatingTimer, OnceModeTicksOnceAndFinishes) {
  TimerRig rig;
  auto timer = rig.make(nova::RepeatMode::once);
  timer->start();
  // 100 s would hold three intervals, but this mode stops after the first.
  EXPECT_EQ(rig.advance(100s), 1);
  EXPECT_EQ(timer->state(), nova::RepeatingTimer::State::finished);
  EXPECT_FALSE(timer->start());
  EXPECT_EQ(rig.advance(100s), 1);
}

TEST(RepeatingTimer, DestroyedTimerTicksNoMore) {
  TimerRig rig;
  auto timer = rig.make();
  timer->start();
  EXPECT_EQ(rig.advance(30s), 1);
  timer.reset();
  EXPECT_EQ(rig.advance(300s), 1);
  // Destruction also withdraws the timer's entry from the clock, rather than leaving one that does
  // nothing when due.
  EXPECT_EQ(rig.clock->pending_count(), 0u);
}

TEST(RepeatingTimer, MayBeDestroyedFromItsOwnTick) {
  auto clock = std::make_shared<nova::ManualClock>();
  auto queue = nova::DispatchQueue::serial("test.timer.self");
  std::unique_ptr<nova::RepeatingTimer> timer;
  std::atomic<int> ticks{0};
  timer = std::make_unique<nova::RepeatingTimer>(
      1s, nova::RepeatMode::infinite, 0ns, queue,
      [&](nova::RepeatingTimer&) {
        ticks.fetch_add(1);
        // Destroys the timer while its own callback is running, so the callback touches nothing
        // after this.
        timer.reset();
      },
      clock);
  timer->start();
  clock->advance(1s);
  queue->sync([] {});
  // Five more intervals pass to show that no tick was left scheduled.
  clock->advance(5s);
  queue->sync([] {});
  EXPECT_EQ(ticks.load(), 1);
  EXPECT_EQ(timer, nullptr);
}

TEST(RepeatingTimer, WithoutAQueueTicksOnItsOwnQueue) {
  auto clock = std::make_shared<nova::ManualClock>();
  std::atomic<int> ticks{0};
  std::atomic<bool> on_caller{false};
  const auto caller = std::this_thread::get_id();
  nova::RepeatingTimer timer(
      1s, nova::RepeatMode::infinite, 0ns, nullptr,
      [&](nova::RepeatingTimer&) {
        // Recorded before the count goes up, so once the test sees a tick, the thread check has
        // been made too.
        if (std::this_thread::get_id() == caller) on_caller = true;
        ticks.fetch_add(1);
      },
      clock);
  timer.start();
  clock->advance(1s);
  // The test has no queue to sync with here, so it polls for the tick.
  for (int i = 0; i < 5000 && ticks.load() == 0; ++i) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(ticks.load(), 1);
  EXPECT_FALSE(on_caller.load());
}
