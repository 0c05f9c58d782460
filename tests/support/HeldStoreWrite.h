// A store write that takes its time, as a sync storing a batch of what it fetched: the stack's
// writer is busy from construction until release (or destruction), and every write queued after
// it waits, data operations too.
#pragma once

#include "Platform/Data/Stack.h"

#include <exception>
#include <future>

namespace nova::test {

class HeldStoreWrite {
 public:
  explicit HeldStoreWrite(nova::data::Stack& stack) {
    stack.perform_async([gate = gate_.get_future().share()](nova::data::Transaction&) { gate.wait(); }, [] {},
                        [](std::exception_ptr) {});
  }
  ~HeldStoreWrite() { release(); }
  HeldStoreWrite(const HeldStoreWrite&) = delete;
  HeldStoreWrite& operator=(const HeldStoreWrite&) = delete;

  void release() {
    if (released_) return;
    released_ = true;
    gate_.set_value();
  }

 private:
  std::promise<void> gate_;
  bool released_ = false;
};

}  // namespace nova::test
