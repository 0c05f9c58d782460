// The main thread's read context: synchronous reads on the main thread of the last commit of a
// stack (a fresh read-only snapshot each time), for lookups the interface makes while drawing.
//
//   ReadContext reads(stack);
//   auto subject = reads.read([&](Transaction& t) { return t.object(id).get_string(subject_attr); });
#pragma once

#include "Platform/Data/Stack.h"
#include "Platform/Data/StoreError.h"
#include "Platform/Dispatch/DispatchQueue.h"

#include <memory>
#include <type_traits>
#include <utility>

namespace nova::data {

class ReadContext {
 public:
  explicit ReadContext(std::shared_ptr<Stack> stack) : stack_(std::move(stack)) {}

  const std::shared_ptr<Stack>& stack() const { return stack_; }

  // Runs `body` in a read-only transaction on the calling thread, which must be the main thread.
  template <class F>
  auto read(F&& body) -> std::invoke_result_t<F&, Transaction&> {
    if (!nova::is_main_thread()) throw StoreError(StoreErrorCode::misuse, "the main read context is read on the main thread");
    return stack_->perform_read(std::forward<F>(body));
  }

 private:
  std::shared_ptr<Stack> stack_;
};

}  // namespace nova::data
