/*
 * Runs callbacks at deadlines, either on real monotonic time or on time moved by hand. Both clocks
 * keep their waiting callbacks in the same kind of table, guard it with their own mutex, and take
 * out one due entry at a time, releasing that mutex before the call so that a callback may
 * schedule or cancel. A separate mutex guards the process-wide slot for the current clock; while
 * the slot is empty, the system clock serves.
 */
#include "Platform/Dispatch/Clock.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace nova {

namespace {

// Wake-ups ordered by deadline, then by the order they were scheduled.
class WakeupTable {
 public:
  struct Entry {
    ClockWakeupId id;
    std::function<void()> fire;
  };
  using Key = std::pair<TimePoint, ClockWakeupId>;

  ClockWakeupId add(TimePoint deadline, std::function<void()> fire) {
    // Counting from 1 keeps 0 free, and the growing id breaks ties between equal deadlines in
    // entries_.
    ClockWakeupId id = ++last_id_;
    entries_.emplace(Key{deadline, id}, std::move(fire));
    deadlines_.emplace(id, deadline);
    return id;
  }
  bool remove(ClockWakeupId id) {
    auto it = deadlines_.find(id);
    if (it == deadlines_.end()) return false;
    entries_.erase(Key{it->second, id});
    deadlines_.erase(it);
    return true;
  }
  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }
  TimePoint earliest() const { return entries_.empty() ? TimePoint::max() : entries_.begin()->first.first; }
  // Takes out the earliest wake-up when it is due at `now`.
  bool take_due(TimePoint now, TimePoint& deadline, std::function<void()>& fire) {
    if (entries_.empty() || entries_.begin()->first.first > now) return false;
    auto it = entries_.begin();
    deadline = it->first.first;
    fire = std::move(it->second);
    // Erased first because the id is read through `it`, which the next line invalidates.
    deadlines_.erase(it->first.second);
    entries_.erase(it);
    return true;
  }

 private:
  // Both maps hold the same wake-ups: deadlines_ supplies the half of the key that remove() lacks.
  // The table has no lock, so callers hold theirs.
  std::map<Key, std::function<void()>> entries_;
  std::unordered_map<ClockWakeupId, TimePoint> deadlines_;
  ClockWakeupId last_id_ = 0;
};

class SystemClock final : public Clock {
 public:
  SystemClock() : thread_([this] { run(); }) { thread_.detach(); }

  TimePoint now() const override { return std::chrono::steady_clock::now(); }

  ClockWakeupId schedule(TimePoint deadline, std::function<void()> fire) override {
    ClockWakeupId id;
    bool earliest;
    {
      std::lock_guard lock(mutex_);
      // Compared before add(), since afterwards the table would already contain this deadline.
      // Only a new earliest one must cut the thread's wait short.
      earliest = deadline < table_.earliest();
      id = table_.add(deadline, std::move(fire));
    }
    if (earliest) changed_.notify_one();
    return id;
  }

  bool cancel(ClockWakeupId id) override {
    std::lock_guard lock(mutex_);
    return table_.remove(id);
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      TimePoint deadline;
      std::function<void()> fire;
      if (table_.take_due(now(), deadline, fire)) {
        lock.unlock();
        fire();
        // Destroys the callback's captures while unlocked, as their destructors may call back into
        // this clock.
        fire = nullptr;
        lock.lock();
        continue;
      }
      if (table_.empty()) {
        changed_.wait(lock);
      } else {
        changed_.wait_until(lock, table_.earliest());
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  WakeupTable table_;
  // Declared last, so the mutex, condition and table exist before the thread uses them in run().
  std::thread thread_;
};

std::mutex& current_mutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<Clock>& current_slot() {
  static std::shared_ptr<Clock> slot;
  return slot;
}

}  // namespace

std::shared_ptr<Clock> Clock::system() {
  // Leaked on purpose: its thread may still wait when the process ends.
  static auto* clock = new std::shared_ptr<Clock>(std::make_shared<SystemClock>());
  return *clock;
}

std::shared_ptr<Clock> Clock::current() {
  {
    std::lock_guard lock(current_mutex());
    if (current_slot()) return current_slot();
  }
  return system();
}

void Clock::set_current(std::shared_ptr<Clock> clock) {
  std::lock_guard lock(current_mutex());
  current_slot() = std::move(clock);
}

ScopedClock::ScopedClock(std::shared_ptr<Clock> clock) {
  std::lock_guard lock(current_mutex());
  previous_ = current_slot();
  current_slot() = std::move(clock);
}

// Nested scopes must end in reverse order, since each puts back what it found at its start.
ScopedClock::~ScopedClock() {
  std::lock_guard lock(current_mutex());
  current_slot() = std::move(previous_);
}

// ---- ManualClock --------------------------------------------------------------------------------

struct ManualClock::Impl {
  mutable std::mutex mutex;
  TimePoint now = TimePoint{} + std::chrono::hours(24 * 365);
  WakeupTable table;
  std::mutex advance_mutex;  // one advance at a time
};

ManualClock::ManualClock() : impl_(std::make_unique<Impl>()) {}
ManualClock::~ManualClock() = default;

TimePoint ManualClock::now() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->now;
}

ClockWakeupId ManualClock::schedule(TimePoint deadline, std::function<void()> fire) {
  std::lock_guard lock(impl_->mutex);
  return impl_->table.add(deadline, std::move(fire));
}

bool ManualClock::cancel(ClockWakeupId id) {
  std::lock_guard lock(impl_->mutex);
  return impl_->table.remove(id);
}

// The target is fixed at the start. From 0 s, advancing 10 s with wake-ups at 3 s and 7 s, where
// the first schedules one at 8 s, fires at 3, 7 and 8 and ends at 10. A callback must not call
// advance() or run_due(), because advance_mutex is held throughout and is not recursive.
void ManualClock::advance(Duration by) {
  std::lock_guard advancing(impl_->advance_mutex);
  TimePoint target;
  {
    std::lock_guard lock(impl_->mutex);
    target = impl_->now + (by > Duration::zero() ? by : Duration::zero());
  }
  for (;;) {
    TimePoint deadline;
    std::function<void()> fire;
    {
      std::lock_guard lock(impl_->mutex);
      if (!impl_->table.take_due(target, deadline, fire)) {
        impl_->now = target;
        return;
      }
      // An overdue wake-up must not turn time back.
      if (deadline > impl_->now) impl_->now = deadline;
    }
    fire();
  }
}

void ManualClock::run_due() { advance(Duration::zero()); }

std::size_t ManualClock::pending_count() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->table.size();
}

TimePoint ManualClock::next_deadline() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->table.earliest();
}

}  // namespace nova
