// Which dispatch queue the calling thread is running an item of.
#pragma once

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

}  // namespace nova::detail
