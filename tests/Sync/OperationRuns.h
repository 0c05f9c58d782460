// Runs of sync operations for the tests: one operation alone, or a step fed by a finished one.
#pragma once

#include "Core/Operations/VLMBaseOperation.h"
#include "Core/Operations/VLMOperationChain.h"
#include "Core/Operations/VLMValue.h"
#include "Platform/Dispatch/OperationQueue.h"

#include <memory>
#include <optional>

// Runs the operation alone on `queue` and waits until it has finished.
template <class Op>
std::shared_ptr<Op> run_alone_on(nova::OperationQueue& queue, std::shared_ptr<Op> op) {
  queue.add_operation(op);
  op->wait_until_finished();
  return op;
}

// Runs `step` on `queue` after an operation that finished with `input`, and waits for it.
template <class Op>
std::shared_ptr<Op> run_after_on(nova::OperationQueue& queue, VLMValue input, std::shared_ptr<Op> step) {
  auto previous = std::make_shared<VLMBaseOperation>();
  previous->set_execute_block([input](VLMBaseOperation& op) { op.finish(input, std::nullopt); });
  add_chain(queue, {previous, step});
  step->wait_until_finished();
  return step;
}
