// Which dispatch queue the calling thread is running an item of, and the wait every queue's
// `sync` shares.
#pragma once

#include <functional>

namespace nova {
class DispatchQueue;
}

namespace nova::detail {

// Sets the calling thread's current queue for its lifetime and restores the previous one.
class CurrentQueueScope {
 public:
  explicit CurrentQueueScope(const DispatchQueue* queue);
  ~CurrentQueueScope();
  CurrentQueueScope(const CurrentQueueScope&) = delete;
  CurrentQueueScope& operator=(const CurrentQueueScope&) = delete;

  static const DispatchQueue* current();

 private:
  const DispatchQueue* previous_;
};

// Queues `work` on `queue` and blocks the calling thread until it has run.
void run_and_wait(DispatchQueue& queue, const std::function<void()>& work);

}  // namespace nova::detail
