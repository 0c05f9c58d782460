// What every operation of an action's chain shares: the action it works for, found on itself,
// in the result of the operation before it, or on its parent, in that order.
#pragma once

#include "Core/Operations/VLMBaseOperation.h"
#include "Store/Shadows/VLMActionShadow.h"

#include <memory>

class VLMActionGenericOperationProtocol {
 public:
  virtual ~VLMActionGenericOperationProtocol() = default;

  // Set before the operation is queued.
  std::shared_ptr<VLMActionShadow> action_shadow;

  // The own shadow, else the previous operation's result when it is a shadow, else the parent's
  // (when the parent adopts the protocol). None: VLMError action_error::missing_action.
  std::shared_ptr<VLMActionShadow> find_action_shadow() const;
  // The result of the operation before this one in its chain (absent without one).
  VLMValue previous_result() const;
  VLMOperationPtr parent_operation() const;

 protected:
  // The operation that adopts the protocol.
  virtual const VLMBaseOperation& protocol_operation() const = 0;
};
