// A repeating timer: calls its observer every `interval` on a dispatch queue while it runs.
//
//   nova::RepeatingTimer timer(std::chrono::seconds(30), nova::RepeatMode::infinite, {}, nullptr,
//                              [](nova::RepeatingTimer&) { retry(); });
//   timer.start();          // first tick 30 s from now
//   timer.fire(false);      // one tick at once; the schedule stays as it was
//   timer.pause();          // no ticks until start() again
//
// The timer is created paused. Each tick is queued on the timer's queue (its own serial queue
// when none is given); ticks of one timer never overlap when the queue is serial. Time comes
// from the clock given at creation, Clock::current() by default, so tests drive timers with a
// ManualClock. All operations are safe from any thread, also from inside the observer.
// Destroying the timer stops it; a tick already running on another thread is waited for (a
// timer may also be destroyed from inside its own observer).
#pragma once

#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/DispatchQueue.h"

#include <functional>
#include <memory>

namespace nova {

enum class RepeatMode {
  infinite,  // ticks until paused or destroyed
  once,      // one tick, then the timer is finished (start() after that changes nothing)
};

class RepeatingTimer {
 public:
  using Observer = std::function<void(RepeatingTimer&)>;
  enum class State { paused, running, finished };

  // `tolerance` is how late a tick may be; the timer only records it (ticks are as punctual as
  // the clock makes them). `queue` nullptr: ticks run on a serial queue of the timer's own.
  RepeatingTimer(Duration interval, RepeatMode mode, Duration tolerance, std::shared_ptr<DispatchQueue> queue,
                 Observer observer, std::shared_ptr<Clock> clock = nullptr);
  virtual ~RepeatingTimer();
  RepeatingTimer(const RepeatingTimer&) = delete;
  RepeatingTimer& operator=(const RepeatingTimer&) = delete;

  // Starts ticking: the next tick comes one interval from now. Returns false (and changes
  // nothing) when the timer is already running or finished.
  bool start();
  // Stops ticking until the next start(). Returns false when it was not running.
  bool pause();
  // Queues one tick at once. With `and_pause` the timer is paused afterwards; without it the
  // running schedule is left as it was (a paused timer stays paused).
  void fire(bool and_pause);

  State state() const;
  bool is_running() const { return state() == State::running; }
  Duration interval() const;
  Duration tolerance() const;
  // Ticks delivered so far (fire() included).
  std::uint64_t tick_count() const;

 protected:
  // Stops the timer for good and waits for a tick running on another thread. A derived timer
  // calls it first thing in its destructor, so that no tick sees it half destroyed.
  void stop();

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace nova
