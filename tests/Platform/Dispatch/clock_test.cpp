/*
 * Checks a manual clock that moves only when advance is called, the system clock that fires from a
 * thread of its own, and the scoped replacement of the current clock. The manual tests need no
 * waiting or locks, because advance runs the due wakeups itself before it returns.
 */
#include "Platform/Dispatch/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

TEST(ManualClock, FiresDueWakeupsInDeadlineOrderWithTheirOwnTime) {
  nova::ManualClock clock;
  const nova::TimePoint start = clock.now();
  std::vector<std::string> fired;
  std::vector<nova::Duration> seen;
  // Records both the name and the clock's reading at the moment of firing, which advance has to
  // set for each wakeup in turn.
  auto note = [&](std::string name) {
    return [&, name] {
      fired.push_back(name);
      seen.push_back(clock.now() - start);
    };
  };
  clock.schedule(start + 3s, note("c"));
  clock.schedule(start + 1s, note("a"));
  clock.schedule(start + 1s, note("a2"));  // same deadline: order of scheduling
  clock.schedule(start + 10s, note("late"));

  clock.advance(500ms);
  EXPECT_TRUE(fired.empty());
  // The two steps add up to 3 s exactly, so c shows that a deadline equal to the new time counts
  // as due.
  clock.advance(2500ms);
  EXPECT_EQ(fired, (std::vector<std::string>{"a", "a2", "c"}));
  EXPECT_EQ(seen, (std::vector<nova::Duration>{1s, 1s, 3s}));
  EXPECT_EQ(clock.now() - start, 3s);
  EXPECT_EQ(clock.pending_count(), 1u);
  EXPECT_EQ(clock.next_deadline(), start + 10s);
}

TEST(ManualClock, WakeupScheduledWhileFiringFiresInTheSameAdvanceWhenDue) {
  nova::ManualClock clock;
  int ticks = 0;
  // Held in a named std::function because it schedules itself again through a reference to that
  // variable.
  std::function<void()> tick = [&] {
    ++ticks;
    clock.schedule(clock.now() + 1s, tick);
  };
  clock.schedule(clock.now() + 1s, tick);
  clock.advance(3s);
  // Fires at 1 s, 2 s and 3 s; the wakeup set by the last one is due at 4 s and stays pending.
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(clock.pending_count(), 1u);
}

TEST(ManualClock, CancelledWakeupNeverFires) {
  nova::ManualClock clock;
  bool fired = false;
  nova::ClockWakeupId id = clock.schedule(clock.now() + 1s, [&] { fired = true; });
  EXPECT_TRUE(clock.cancel(id));
  // The id is spent after the first cancel, so a repeated one reports false, as does the id 0
  // below.
  EXPECT_FALSE(clock.cancel(id));
  clock.advance(2s);
  EXPECT_FALSE(fired);
  EXPECT_FALSE(clock.cancel(0));
}

TEST(ManualClock, NegativeAdvanceKeepsTime) {
  nova::ManualClock clock;
  nova::TimePoint before = clock.now();
  clock.advance(-5s);
  EXPECT_EQ(clock.now(), before);
}

TEST(SystemClock, FiresOnItsOwnThread) {
  auto clock = nova::Clock::system();
  std::mutex mutex;
  std::condition_variable cv;
  bool fired = false;
  std::thread::id where;
  clock->schedule(clock->now() + 5ms, [&] {
    std::lock_guard lock(mutex);
    fired = true;
    where = std::this_thread::get_id();
    cv.notify_one();
  });
  bool cancelled_fired = false;
  clock->cancel(clock->schedule(clock->now() + 1ms, [&] { cancelled_fired = true; }));
  std::unique_lock lock(mutex);
  // The predicate covers a wakeup that fired before the wait began, and the limit turns a lost one
  // into a failure instead of a hang.
  ASSERT_TRUE(cv.wait_for(lock, 10s, [&] { return fired; }));
  EXPECT_NE(where, std::this_thread::get_id());
  EXPECT_FALSE(cancelled_fired);
}

TEST(ScopedClock, InstallsAndRestoresTheCurrentClock) {
  auto system = nova::Clock::system();
  EXPECT_EQ(nova::Clock::current(), system);
  auto manual = std::make_shared<nova::ManualClock>();
  {
    // Replaces the current clock until the end of this block, where its destructor puts the
    // earlier one back.
    nova::ScopedClock use(manual);
    EXPECT_EQ(nova::Clock::current(), manual);
  }
  EXPECT_EQ(nova::Clock::current(), system);
}
