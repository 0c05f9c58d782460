// Queues an operation and waits for its end (its end block), with a cap of a minute that only
// catches a hang: whether it ended.
#pragma once

#include "Core/Operations/VLMBaseOperation.h"
#include "Platform/Dispatch/OperationQueue.h"

#include <chrono>
#include <future>
#include <memory>

namespace nova::test {

inline bool finishes(nova::OperationQueue& queue, const std::shared_ptr<VLMBaseOperation>& op) {
  auto ended = std::make_shared<std::promise<void>>();
  std::future<void> end = ended->get_future();
  op->set_end_block([ended](VLMBaseOperation&) { ended->set_value(); });
  queue.add_operation(op);
  return end.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
}

}  // namespace nova::test
