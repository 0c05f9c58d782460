/*
 * Resolves the action an operation works for by searching outward from the operation itself, using
 * the chain links that protocol_operation gives access to.
 */
#include "Actions/Run/VLMActionGenericOperationProtocol.h"

#include "Core/Errors/VLMErrorEnums.h"

std::shared_ptr<VLMActionShadow> VLMActionGenericOperationProtocol::find_action_shadow() const {
  if (action_shadow) return action_shadow;
  const VLMValue previous = previous_result();
  // The pointer inside the result is tested too, so a null shadow falls through to the parent.
  if (const auto* shadow = previous.get<std::shared_ptr<VLMActionShadow>>(); shadow && *shadow) return *shadow;
  // The parent repeats the whole search, so the lookup can climb several levels.
  if (const auto* parent = dynamic_cast<const VLMActionGenericOperationProtocol*>(parent_operation().get()))
    return parent->find_action_shadow();
  throw VLMError(action_error::missing_action);
}

VLMValue VLMActionGenericOperationProtocol::previous_result() const {
  VLMOperationPtr previous = protocol_operation().previous_operation();
  return previous ? previous->result() : VLMValue();
}

VLMOperationPtr VLMActionGenericOperationProtocol::parent_operation() const { return protocol_operation().parent(); }
