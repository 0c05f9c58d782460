/*
 * Runs jobs on threads created on demand, with all counts and lists guarded by mutex_. submit
 * queues a job and promises it to an idle worker, starts a new one, or leaves it to a busy one. A
 * worker drains jobs_ before it waits, and after 20 idle seconds it leaves its id in left_ for a
 * later submit or join_left to join. For shutdown, stop comes first, then join_left until it
 * returns true.
 */
#include "Platform/Dispatch/detail/WorkerPool.h"

#include <algorithm>
#include <chrono>

namespace nova::detail {

namespace {
constexpr auto idle_lifetime = std::chrono::seconds(20);

void join_all(std::vector<std::thread>& threads) {
  for (std::thread& thread : threads) {
    if (thread.joinable()) thread.join();
  }
}
}  // namespace

WorkerPool& WorkerPool::shared() {
  static WorkerPool* pool = new WorkerPool();  // intentionally leaked: workers may outlive main()
  return *pool;
}

void WorkerPool::submit(std::function<void()> job) {
  bool spawn = false;
  std::vector<std::thread> left;
  {
    std::unique_lock lock(mutex_);
    if (stopping_) {
      // Let go outside the lock: what the job holds may submit again as it goes.
      lock.unlock();
      job = nullptr;
      return;
    }
    jobs_.push_back(std::move(job));
    if (idle_ > 0) {
      // Taken off the idle count here, not when the worker wakes: with one idle worker and two
      // quick submits, the second sees none idle and starts a thread.
      --idle_;
      ++signals_;
    } else if (workers_ < max_workers) {
      ++workers_;
      spawn = true;
      left = take_left();
      // The new worker needs mutex_ first, so its thread object is in threads_ before its id can
      // reach left_.
      threads_.emplace_back([this] { worker_loop(); });
    }
  }
  if (!spawn) wake_.notify_one();
  join_all(left);
}

std::size_t WorkerPool::worker_count() const {
  std::lock_guard lock(mutex_);
  return workers_;
}

bool WorkerPool::idle() const {
  std::lock_guard lock(mutex_);
  return jobs_.empty() && running_ == 0;
}

void WorkerPool::stop() {
  std::deque<std::function<void()>> unrun;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Swapped out so that the jobs are destroyed after the lock is released; a captured object may
    // call submit as it goes.
    unrun.swap(jobs_);
  }
  wake_.notify_all();
}

bool WorkerPool::stopping() const {
  std::lock_guard lock(mutex_);
  return stopping_;
}

bool WorkerPool::join_left() {
  std::vector<std::thread> left;
  bool none;
  {
    std::lock_guard lock(mutex_);
    left = take_left();
    none = workers_ == 0;
  }
  join_all(left);
  return none;
}

std::vector<std::thread> WorkerPool::take_left() {
  std::vector<std::thread> left;
  for (const std::thread::id id : left_) {
    auto found = std::find_if(threads_.begin(), threads_.end(), [id](const std::thread& t) { return t.get_id() == id; });
    if (found == threads_.end()) continue;
    left.push_back(std::move(*found));
    threads_.erase(found);
  }
  left_.clear();
  return left;
}

void WorkerPool::worker_loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (stopping_) break;
    if (!jobs_.empty()) {
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      ++running_;
      lock.unlock();
      job();
      job = nullptr;  // release what the job captured before waiting again
      lock.lock();
      --running_;
      continue;
    }
    ++idle_;
    bool signalled = wake_.wait_for(lock, idle_lifetime, [this] { return signals_ > 0 || stopping_; });
    if (stopping_) break;
    if (signalled) {
      --signals_;  // the submitter already took this worker off the idle count
      continue;
    }
    // Timed out without a promise: leave, unless a job slipped in.
    --idle_;
    if (jobs_.empty()) break;
  }
  // Still under the lock, so the lowered count and the id to join appear together.
  --workers_;
  left_.push_back(std::this_thread::get_id());
}

}  // namespace nova::detail
