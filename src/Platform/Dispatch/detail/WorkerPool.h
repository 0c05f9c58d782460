// The elastic pool of worker threads behind the serial, concurrent and global queues. A job
// queued while no worker is idle gets a new worker (up to max_workers), so a job that blocks does
// not hold up the others; workers idle for a while leave.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace nova::detail {

class WorkerPool {
 public:
  static constexpr std::size_t max_workers = 256;

  // The process-wide pool (never destroyed, so that late jobs at exit find it).
  static WorkerPool& shared();

  void submit(std::function<void()> job);

  // Workers alive now (tests and diagnostics).
  std::size_t worker_count() const;

 private:
  WorkerPool() = default;
  void worker_loop();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::size_t workers_ = 0;
  std::size_t idle_ = 0;     // workers waiting and not yet promised a job
  std::size_t signals_ = 0;  // wake-ups promised to waiting workers
};

}  // namespace nova::detail
