// The one way Nova writes to the store (and most of the ways it reads): an operation whose body
// runs inside one asynchronous write transaction of the default data stack, and which finishes
// with the body's value or with the error that ended the transaction.
//
//   class VLMCountFoldersOperation : public VLMDataOperation<int64_t> {
//     int64_t transaction_body(nova::data::Transaction& t) override {
//       return static_cast<int64_t>(t.count(VLMFolder::request()));
//     }
//   };
//   // VLMDataOperation<void> finishes with no result. Or, without a subclass:
//   auto op = std::make_shared<VLMDataOperation<bool>>();
//   op->data_block = [](nova::data::Transaction& t) { ...; return true; };
//
// The body runs on the store's writer queue; the operation finishes there too (and so do its
// complete and end blocks). A body that throws rolls back everything it did; its error reaches
// the operation unchanged (a VLMError as itself), a failure of the store itself as a foreign
// error of the domain "NovaStore". Without a default stack the operation finishes with
// data_error.missing_transaction. The body is not retried. A body that only reads can be a
// VLMReadDataOperation (VLMReadDataOperation.h), which does not wait behind the writer queue.
#pragma once

#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Operations/VLMOperation.h"
#include "Platform/Data/Stack.h"
#include "Platform/Data/Transaction.h"

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>

// What a failed transaction reports to its operation.
VLMError vlm_transaction_error(std::exception_ptr failure);

template <class T>
class VLMDataOperation : public VLMOperation<T> {
 public:
  using DataBlock = std::function<T(nova::data::Transaction&)>;

  // When set, the body instead of transaction_body. Set it before the operation is queued.
  DataBlock data_block;

  // The body; the base fails with operation_error.not_implemented.
  virtual T transaction_body(nova::data::Transaction& /*transaction*/) { throw VLMError(operation_error::not_implemented); }

  void execute() override {
    std::shared_ptr<nova::data::Stack> stack = nova::data::Stack::default_stack();
    auto self = std::static_pointer_cast<VLMDataOperation>(this->shared_operation());
    if (!stack || !self) {
      finish_without_transaction();
      return;
    }
    // The transaction and its callbacks hold the operation until one of the callbacks arrives.
    auto body = [self](nova::data::Transaction& transaction) -> T { return self->run_body(transaction); };
    auto failure = [self](std::exception_ptr error) { self->finish_with_failure(error); };
    if constexpr (std::is_void_v<T>) {
      stack->perform_async(std::move(body), [self]() { self->finish_with_value(); }, std::move(failure));
    } else {
      stack->perform_async(
          std::move(body), [self](T value) { self->finish_with_value(std::move(value)); }, std::move(failure));
    }
  }

 protected:
  // The body: data_block when set, else transaction_body.
  T run_body(nova::data::Transaction& transaction) {
    return data_block ? data_block(transaction) : transaction_body(transaction);
  }
  // The three ends of a data operation: the body's value (nothing for VLMDataOperation<void>),
  // what ended its transaction, no store to run it in.
  template <class... Value>
  void finish_with_value(Value&&... value) {
    this->finish(VLMValue(std::forward<Value>(value)...), std::nullopt);
  }
  void finish_with_failure(std::exception_ptr failure) { this->finish(VLMValue(), vlm_transaction_error(failure)); }
  void finish_without_transaction() { this->finish(VLMValue(), VLMError(data_error::missing_transaction)); }
};
