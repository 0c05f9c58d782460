// The outcome of one run of a stored action's operation: made by its closing store step and
// collected by the run that started it.
#pragma once

#include "Core/Errors/VLMError.h"
#include "Store/Shadows/VLMActionShadow.h"

#include <memory>
#include <optional>
#include <vector>

class VLMActionResult {
 public:
  // False until the outcome is success.
  bool success = false;
  std::optional<std::vector<VLMError>> errors;
  // The action the result reports on.
  std::shared_ptr<VLMActionShadow> action_shadow;
};
