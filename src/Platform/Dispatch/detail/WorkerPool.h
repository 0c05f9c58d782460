// The elastic pool of worker threads behind the serial, concurrent and global queues. A job
// queued while no worker is idle gets a new worker (up to max_workers), so a job that blocks does
// not hold up the others; workers idle for a while leave (and are joined by the next submit).
// At the process's end the pool is stopped: no job runs any more and every worker is joined.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace nova::detail {

class WorkerPool {
 public:
  static constexpr std::size_t max_workers = 256;

  // The process-wide pool (never destroyed, so that late jobs at exit find it).
  static WorkerPool& shared();

  void submit(std::function<void()> job);

  // Workers alive now (tests and diagnostics).
  std::size_t worker_count() const;
  // No job waits and none runs.
  bool idle() const;

  // The end of the pool: the jobs still waiting are let go unrun, and so is every job submitted
  // later; idle workers leave at once, busy ones once their job has run. Returns at once.
  void stop();
  // True once stop() has been called.
  bool stopping() const;
  // Joins every worker that has left; true once none is left (after stop).
  bool join_left();

 private:
  WorkerPool() = default;
  void worker_loop();
  // The thread objects of the workers that have left, taken out of threads_ (under mutex_).
  std::vector<std::thread> take_left();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::size_t workers_ = 0;
  std::size_t idle_ = 0;     // workers waiting and not yet promised a job
  std::size_t signals_ = 0;  // wake-ups promised to waiting workers
  std::size_t running_ = 0;  // workers running a job
  bool stopping_ = false;
  std::vector<std::thread> threads_;      // every worker not joined yet
  std::vector<std::thread::id> left_;     // workers that have left their loop, not joined yet
};

}  // namespace nova::detail
