#include "Platform/Dispatch/detail/WorkerPool.h"

#include <chrono>
#include <thread>

namespace nova::detail {

namespace {
constexpr auto idle_lifetime = std::chrono::seconds(20);
}

WorkerPool& WorkerPool::shared() {
  static WorkerPool* pool = new WorkerPool();  // intentionally leaked: workers may outlive main()
  return *pool;
}

void WorkerPool::submit(std::function<void()> job) {
  bool spawn = false;
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    if (idle_ > 0) {
      --idle_;
      ++signals_;
    } else if (workers_ < max_workers) {
      ++workers_;
      spawn = true;
    }
  }
  if (spawn) {
    std::thread([this] { worker_loop(); }).detach();
  } else {
    wake_.notify_one();
  }
}

std::size_t WorkerPool::worker_count() const {
  std::lock_guard lock(mutex_);
  return workers_;
}

void WorkerPool::worker_loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!jobs_.empty()) {
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      job = nullptr;  // release what the job captured before waiting again
      lock.lock();
      continue;
    }
    ++idle_;
    bool signalled = wake_.wait_for(lock, idle_lifetime, [this] { return signals_ > 0; });
    if (signalled) {
      --signals_;  // the submitter already took this worker off the idle count
      continue;
    }
    // Timed out without a promise: leave, unless a job slipped in.
    --idle_;
    if (jobs_.empty()) {
      --workers_;
      return;
    }
  }
}

}  // namespace nova::detail
