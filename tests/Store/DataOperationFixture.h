// A fresh store that data operations write to (the default stack while the test runs), and a
// queue to run them on one after another.
#pragma once

#include "Platform/Dispatch/OperationQueue.h"
#include "Store/StoreFixture.h"

#include <memory>

class VLMDataOperationFixture : public VLMStoreFixture {
 protected:
  void SetUp() override {
    VLMStoreFixture::SetUp();
    nova::data::Stack::set_default_stack(stack);
  }
  void TearDown() override { nova::data::Stack::set_default_stack(nullptr); }

  // Queues the operation and waits until it has finished.
  template <class Op>
  Op& run(const std::shared_ptr<Op>& op) {
    queue.add_operation(op);
    op->wait_until_finished();
    return *op;
  }

  nova::OperationQueue queue{"data-operation-test", 1};
};
