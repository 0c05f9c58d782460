#include "Platform/Dispatch/DispatchQueue.h"

#include "Platform/Dispatch/detail/CurrentQueue.h"
#include "Platform/Dispatch/detail/WorkerPool.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace nova {

namespace detail {

namespace {
thread_local const DispatchQueue* t_current_queue = nullptr;
// How often a thread waiting in sync looks whether the worker threads have been stopped.
constexpr auto stop_check_period = std::chrono::milliseconds(20);
}

CurrentQueueScope::CurrentQueueScope(const DispatchQueue* queue) : previous_(t_current_queue) {
  t_current_queue = queue;
}
CurrentQueueScope::~CurrentQueueScope() { t_current_queue = previous_; }
const DispatchQueue* CurrentQueueScope::current() { return t_current_queue; }

void run_and_wait(DispatchQueue& queue, const std::function<void()>& work) {
  // Once the worker threads are stopped an item that has not begun never will: the waiter gives
  // it up rather than wait for ever (the item, should a worker still reach it, then does nothing).
  enum class State { queued, running, done, given_up };
  struct Waiter {
    std::mutex mutex;
    std::condition_variable changed;
    State state = State::queued;
  };
  const auto waiter = std::make_shared<Waiter>();
  queue.async([waiter, &work] {
    {
      std::lock_guard lock(waiter->mutex);
      if (waiter->state == State::given_up) return;
      waiter->state = State::running;
    }
    work();
    std::lock_guard lock(waiter->mutex);
    waiter->state = State::done;
    waiter->changed.notify_one();
  });
  std::unique_lock lock(waiter->mutex);
  while (waiter->state != State::done) {
    if (waiter->state == State::queued && WorkerPool::shared().stopping()) {
      waiter->state = State::given_up;
      return;
    }
    waiter->changed.wait_for(lock, stop_check_period);
  }
}

}  // namespace detail

namespace {

// The part of serial and concurrent queues that does not depend on how items are run: `sync`
// runs at once when called from inside the queue, else waits for the item.
class PooledQueue : public DispatchQueue {
 public:
  using DispatchQueue::DispatchQueue;

  void sync(const std::function<void()>& work) override {
    if (is_current()) {
      work();
      return;
    }
    detail::run_and_wait(*this, work);
  }

  bool is_current() const override { return detail::CurrentQueueScope::current() == this; }
};

// Items one at a time, in order: the queue drains itself on a pool worker, a batch at a time so
// that busy queues take turns with the others.
class SerialQueue final : public PooledQueue {
 public:
  SerialQueue(std::string label, QualityOfService qos) : PooledQueue(std::move(label), Kind::serial, qos) {}

  void async(std::function<void()> work) override {
    {
      std::lock_guard lock(mutex_);
      items_.push_back(std::move(work));
      if (scheduled_) return;
      scheduled_ = true;
    }
    schedule_drain();
  }


 private:
  static constexpr int batch = 64;

  void schedule_drain() {
    detail::WorkerPool::shared().submit([self = std::static_pointer_cast<SerialQueue>(shared_from_this())] {
      self->drain();
    });
  }

  void drain() {
    detail::CurrentQueueScope scope(this);
    for (int ran = 0; ran < batch; ++ran) {
      std::function<void()> work;
      {
        std::lock_guard lock(mutex_);
        if (items_.empty()) {
          scheduled_ = false;
          return;
        }
        work = std::move(items_.front());
        items_.pop_front();
      }
      work();
    }
    // More may be waiting: give the other queues a turn first.
    std::lock_guard lock(mutex_);
    if (items_.empty()) {
      scheduled_ = false;
      return;
    }
    schedule_drain();
  }

  std::mutex mutex_;
  std::deque<std::function<void()>> items_;
  bool scheduled_ = false;
};

class ConcurrentQueue final : public PooledQueue {
 public:
  ConcurrentQueue(std::string label, QualityOfService qos)
      : PooledQueue(std::move(label), Kind::concurrent, qos) {}

  void async(std::function<void()> work) override {
    detail::WorkerPool::shared().submit(
        [self = shared_from_this(), work = std::move(work)] {
          detail::CurrentQueueScope scope(self.get());
          work();
        });
  }

};

class DelayedWork final : public ScheduledWork {
 public:
  DelayedWork(std::shared_ptr<Clock> clock) : clock_(std::move(clock)) {}
  bool cancel() override {
    ClockWakeupId id = id_.load();
    return id != 0 && clock_->cancel(id);
  }
  void set_id(ClockWakeupId id) { id_.store(id); }

 private:
  std::shared_ptr<Clock> clock_;
  std::atomic<ClockWakeupId> id_{0};
};

const char* qos_name(QualityOfService qos) {
  switch (qos) {
    case QualityOfService::background: return "background";
    case QualityOfService::utility: return "utility";
    case QualityOfService::normal: return "default";
    case QualityOfService::user_initiated: return "user-initiated";
    case QualityOfService::user_interactive: return "user-interactive";
    case QualityOfService::unspecified: return "default";
  }
  return "default";
}

}  // namespace

std::shared_ptr<DispatchQueue> DispatchQueue::serial(std::string label, QualityOfService qos) {
  return std::make_shared<SerialQueue>(std::move(label), qos);
}

std::shared_ptr<DispatchQueue> DispatchQueue::concurrent(std::string label, QualityOfService qos) {
  return std::make_shared<ConcurrentQueue>(std::move(label), qos);
}

std::shared_ptr<DispatchQueue> DispatchQueue::global(QualityOfService qos) {
  if (qos == QualityOfService::unspecified) qos = QualityOfService::normal;
  static const auto* queues = [] {
    auto* all = new std::vector<std::shared_ptr<DispatchQueue>>();  // leaked: used until exit
    for (auto q : {QualityOfService::background, QualityOfService::utility, QualityOfService::normal,
                   QualityOfService::user_initiated, QualityOfService::user_interactive}) {
      all->push_back(std::make_shared<ConcurrentQueue>(std::string("nova.global.") + qos_name(q), q));
    }
    return all;
  }();
  return (*queues)[static_cast<std::size_t>(qos)];
}

std::shared_ptr<ScheduledWork> DispatchQueue::after(Duration delay, std::function<void()> work,
                                                    std::shared_ptr<Clock> clock) {
  if (!clock) clock = Clock::current();
  auto handle = std::make_shared<DelayedWork>(clock);
  TimePoint deadline = clock->now() + (delay > Duration::zero() ? delay : Duration::zero());
  handle->set_id(clock->schedule(deadline, [self = shared_from_this(), work = std::move(work)]() mutable {
    self->async(std::move(work));
  }));
  return handle;
}

std::string DispatchQueue::current_label() {
  const DispatchQueue* queue = detail::CurrentQueueScope::current();
  if (queue) return queue->label();
  return is_main_thread() ? main()->label() : std::string();
}

}  // namespace nova
