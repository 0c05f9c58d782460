#include "Core/Operations/VLMDelayOperation.h"

#include "Platform/Dispatch/DispatchQueue.h"

#include <chrono>

void VLMDelayOperation::execute() {
  // The wake-up holds the operation until its time is up.
  VLMOperationPtr self = shared_operation();
  nova::DispatchQueue::global(nova::QualityOfService::normal)
      ->after(std::chrono::seconds(seconds.load()), [self] { self->finish_operation(VLMValue(), std::nullopt, true); });
}
