#include "Platform/Dispatch/RepeatingTimer.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace nova {

struct RepeatingTimer::Impl : std::enable_shared_from_this<RepeatingTimer::Impl> {
  RepeatingTimer* owner = nullptr;
  Duration interval{};
  RepeatMode mode = RepeatMode::infinite;
  Duration tolerance{};
  std::shared_ptr<DispatchQueue> queue;
  Observer observer;
  std::shared_ptr<Clock> clock;

  mutable std::mutex mutex;
  std::condition_variable tick_done;
  bool alive = true;
  State state = State::paused;
  // Changes on every start and pause, so that wake-ups and ticks of an earlier run are ignored.
  std::uint64_t generation = 0;
  ClockWakeupId wakeup = 0;
  std::uint64_t ticks = 0;
  std::optional<std::thread::id> ticking_thread;

  void schedule_locked(TimePoint deadline) {
    std::weak_ptr<Impl> weak = weak_from_this();
    std::uint64_t run = generation;
    wakeup = clock->schedule(deadline, [weak, run, deadline] {
      if (auto self = weak.lock()) self->wakeup_fired(run, deadline);
    });
  }

  void wakeup_fired(std::uint64_t run, TimePoint deadline) {
    {
      std::lock_guard lock(mutex);
      if (!alive || run != generation || state != State::running) return;
      wakeup = 0;
      if (mode == RepeatMode::once) {
        state = State::finished;
      } else {
        // The next deadline keeps the rhythm; after a long stall it comes one interval from now.
        schedule_locked(std::max(deadline + interval, clock->now()));
      }
    }
    deliver(run);
  }

  // Queues one tick. `run` 0: a fired tick, delivered whatever the state by then. Never called
  // with the timer's lock held: the queue takes locks of its own (the main queue its context's),
  // and a start or pause made from a task of that queue takes them in the other order.
  void deliver(std::uint64_t run) {
    std::weak_ptr<Impl> weak = weak_from_this();
    queue->async([weak, run] {
      if (auto self = weak.lock()) self->tick(run);
    });
  }

  void tick(std::uint64_t run) {
    {
      std::lock_guard lock(mutex);
      if (!alive) return;
      // A scheduled tick that arrives after a pause (or a newer start) is dropped.
      if (run != 0 && run != generation && mode != RepeatMode::once) return;
      ticking_thread = std::this_thread::get_id();
      ++ticks;
    }
    if (observer) observer(*owner);
    std::lock_guard lock(mutex);
    ticking_thread.reset();
    tick_done.notify_all();
  }

  void cancel_wakeup_locked() {
    if (wakeup != 0) clock->cancel(wakeup);
    wakeup = 0;
  }
};

RepeatingTimer::RepeatingTimer(Duration interval, RepeatMode mode, Duration tolerance,
                               std::shared_ptr<DispatchQueue> queue, Observer observer, std::shared_ptr<Clock> clock)
    : impl_(std::make_shared<Impl>()) {
  impl_->owner = this;
  impl_->interval = std::max(interval, Duration::zero());
  impl_->mode = mode;
  impl_->tolerance = tolerance;
  impl_->queue = queue ? std::move(queue) : DispatchQueue::serial("nova.timer");
  impl_->observer = std::move(observer);
  impl_->clock = clock ? std::move(clock) : Clock::current();
}

RepeatingTimer::~RepeatingTimer() { stop(); }

void RepeatingTimer::stop() {
  std::unique_lock lock(impl_->mutex);
  impl_->alive = false;
  impl_->cancel_wakeup_locked();
  // Wait for a tick running on another thread; a tick that destroys its own timer goes on.
  impl_->tick_done.wait(lock, [this] {
    return !impl_->ticking_thread || *impl_->ticking_thread == std::this_thread::get_id();
  });
}

bool RepeatingTimer::start() {
  std::lock_guard lock(impl_->mutex);
  if (impl_->state != State::paused) return false;
  impl_->state = State::running;
  ++impl_->generation;
  impl_->schedule_locked(impl_->clock->now() + impl_->interval);
  return true;
}

bool RepeatingTimer::pause() {
  std::lock_guard lock(impl_->mutex);
  if (impl_->state != State::running) return false;
  impl_->state = State::paused;
  ++impl_->generation;
  impl_->cancel_wakeup_locked();
  return true;
}

void RepeatingTimer::fire(bool and_pause) {
  impl_->deliver(0);
  if (and_pause) pause();
}

RepeatingTimer::State RepeatingTimer::state() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->state;
}

Duration RepeatingTimer::interval() const { return impl_->interval; }
Duration RepeatingTimer::tolerance() const { return impl_->tolerance; }

std::uint64_t RepeatingTimer::tick_count() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->ticks;
}

}  // namespace nova
