// A chain step that runs whatever happened to the step before it (cancelled or failed) and
// keeps its own error: its three chain flags are off.
#pragma once

#include "Core/Operations/VLMBaseOperation.h"

inline void vlm_make_independent_step(VLMBaseOperation& operation) {
  operation.cancel_interrupt_chain = false;
  operation.error_interrupt_chain = false;
  operation.propagate_error_to_parent = false;
}
