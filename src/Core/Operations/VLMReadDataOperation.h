// A data operation that only reads: its body (transaction_body or data_block, as for every
// VLMDataOperation) runs inside one read-only transaction of the default data stack, a
// consistent snapshot of the last commit on a reader connection of its own, so it never waits
// behind the store's writer queue. It finishes as a data operation does: with the body's value,
// or with the error that ended the transaction; a body that changes anything fails with the
// store's read_only error and changes nothing.
//
//   class VLMCountFoldersOperation : public VLMReadDataOperation<int64_t> {
//     int64_t transaction_body(nova::data::Transaction& t) override {
//       return static_cast<int64_t>(t.count(VLMFolder::request()));
//     }
//   };
//
// The body runs on `read_queue` when one is set, otherwise on the thread that executes the
// operation (its operation queue's). A cancelled operation finishes at once, as every data
// operation does, and its body goes on when it had begun: a serial read_queue keeps such a body
// and the next operation's one after the other, in the order queued. A body whose operation was
// cancelled before it began is not run. The operation finishes on the thread of its body.
#pragma once

#include "Core/Operations/VLMDataOperation.h"
#include "Platform/Dispatch/DispatchQueue.h"

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

template <class T>
class VLMReadDataOperation : public VLMDataOperation<T> {
 public:
  // Where the body runs; set it before the operation is queued.
  std::shared_ptr<nova::DispatchQueue> read_queue;

  void execute() override {
    std::shared_ptr<nova::data::Stack> stack = nova::data::Stack::default_stack();
    auto self = std::static_pointer_cast<VLMReadDataOperation>(this->shared_operation());
    if (!stack || !self) {
      this->finish_without_transaction();
      return;
    }
    if (read_queue) {
      read_queue->async([self, stack] { self->read(*stack); });
    } else {
      read(*stack);
    }
  }

 private:
  void read(nova::data::Stack& stack) {
    if (this->is_cancelled()) return;  // finished when it was cancelled; nobody waits for its value
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
      try {
        stack.perform_read([this](nova::data::Transaction& transaction) { this->run_body(transaction); });
      } catch (...) {
        failure = std::current_exception();
      }
      if (failure) {
        this->finish_with_failure(failure);
      } else {
        this->finish_with_value();
      }
    } else {
      std::optional<T> value;
      try {
        value.emplace(stack.perform_read([this](nova::data::Transaction& transaction) { return this->run_body(transaction); }));
      } catch (...) {
        failure = std::current_exception();
      }
      if (failure) {
        this->finish_with_failure(failure);
      } else {
        this->finish_with_value(std::move(*value));
      }
    }
  }
};
