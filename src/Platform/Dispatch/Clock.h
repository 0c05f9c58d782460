// Time as a service: everything in Nova that waits or repeats asks a Clock for the time and
// for a wake-up, so that tests can replace the system's time with a ManualClock and step it.
//
//   auto clock = std::make_shared<nova::ManualClock>();
//   nova::ScopedClock use(clock);                  // `after` and timers now run on it
//   queue->after(std::chrono::seconds(5), work);   // nothing happens yet
//   clock->advance(std::chrono::seconds(5));       // the wake-up fires: work is queued
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace nova {

using Duration = std::chrono::steady_clock::duration;
using TimePoint = std::chrono::steady_clock::time_point;

// Identifies one wake-up of a clock; 0 is never used.
using ClockWakeupId = std::uint64_t;

class Clock {
 public:
  virtual ~Clock() = default;

  // The current time on this clock (monotonic).
  virtual TimePoint now() const = 0;

  // Calls `fire` once, at or after `deadline`, on a thread of the clock (the system clock's
  // timer thread; the thread that advances a ManualClock). `fire` must be short: it typically
  // hands the real work to a dispatch queue. A deadline in the past fires as soon as possible.
  virtual ClockWakeupId schedule(TimePoint deadline, std::function<void()> fire) = 0;

  // Withdraws a wake-up that has not fired yet. Returns false when it already fired (or is
  // firing right now) or was never scheduled. Safe from any thread, also from inside `fire`.
  virtual bool cancel(ClockWakeupId id) = 0;

  // The real monotonic time, with one timer thread for the whole process.
  static std::shared_ptr<Clock> system();

  // The clock that `DispatchQueue::after`, `RepeatingTimer` and the delay operation use unless
  // they are given one: the system clock, or the one a test installed with ScopedClock.
  static std::shared_ptr<Clock> current();
  // Installs `clock` as the current clock (nullptr restores the system clock).
  static void set_current(std::shared_ptr<Clock> clock);
};

// Installs a clock as Clock::current() for its lifetime and restores the previous one.
class ScopedClock {
 public:
  explicit ScopedClock(std::shared_ptr<Clock> clock);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  std::shared_ptr<Clock> previous_;
};

// A clock for tests: time stands still until `advance` moves it; the wake-ups that fall due on
// the way fire on the advancing thread, in deadline order (equal deadlines in the order they were
// scheduled), each with now() set to its own deadline. Wake-ups scheduled by a firing callback
// fire in the same advance when they fall due before its end.
class ManualClock : public Clock {
 public:
  // Starts at an arbitrary fixed point (not the epoch of steady_clock, so that "now minus a
  // little" stays representable).
  ManualClock();
  ~ManualClock() override;

  TimePoint now() const override;
  ClockWakeupId schedule(TimePoint deadline, std::function<void()> fire) override;
  bool cancel(ClockWakeupId id) override;

  // Moves time forward by `by` (negative values are treated as zero) and fires what falls due.
  void advance(Duration by);
  // Fires what is due now without moving time.
  void run_due();
  // Number of wake-ups waiting to fire.
  std::size_t pending_count() const;
  // The earliest waiting deadline, or TimePoint::max() when none waits.
  TimePoint next_deadline() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace nova
