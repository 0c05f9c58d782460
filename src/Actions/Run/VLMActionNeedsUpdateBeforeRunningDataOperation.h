// Reads an action's record again just before the action runs, so that the operation after it
// works on what is stored then rather than on the snapshot its batch was made with. A record
// that is gone is logged and the old snapshot kept.
#pragma once

#include "Actions/Run/VLMActionGenericOperationProtocol.h"
#include "Core/Operations/VLMDataOperation.h"

class VLMActionNeedsUpdateBeforeRunningDataOperation : public VLMDataOperation<void>,
                                                       public VLMActionGenericOperationProtocol {
 public:
  void transaction_body(nova::data::Transaction& transaction) override;

 protected:
  const VLMBaseOperation& protocol_operation() const override { return *this; }
};
