// A pause inside a chain: finishes with neither result nor error `seconds` seconds after it
// starts, timed on the global concurrent queue of normal quality and the current clock. The
// pending wake-up holds the operation, so it lives at least until its time is up; cancelled
// while it waits, it finishes at once and the later wake-up is silent.
#pragma once

#include "Core/Operations/VLMBaseOperation.h"

#include <atomic>

class VLMDelayOperation : public VLMBaseOperation {
 public:
  std::atomic<long> seconds{5};

  void execute() override;
};
