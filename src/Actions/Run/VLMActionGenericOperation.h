// The base of the operation of every stored action type: finds its action, notes itself as the
// action's running operation (the sending banner cancels a send through it) and hands over to
// run_action, which builds the action's own chain and finishes the operation exactly once.
//
// A subclass overrides run_action; the base throws action_error::cannot_execute_none. What
// run_action throws finishes the operation with that error.
#pragma once

#include "Actions/Records/VLMActionResult.h"
#include "Actions/Run/VLMActionGenericOperationProtocol.h"
#include "Core/Operations/VLMOperation.h"

#include <atomic>

class VLMActionGenericOperation : public VLMOperation<VLMActionResult>, public VLMActionGenericOperationProtocol {
 public:
  void execute() override;
  virtual void run_action(const std::shared_ptr<VLMActionShadow>& shadow);

  // True once the body began (an operation that cancelled itself in its chain never begins).
  bool action_started() const { return started_.load(); }

 protected:
  const VLMBaseOperation& protocol_operation() const override { return *this; }

 private:
  std::atomic<bool> started_{false};
};
