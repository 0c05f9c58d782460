// Who hears that the minimal start-up is done (the application delegate): the interface may go
// live now. Called on the start-up chain's thread.
#pragma once

#include "Core/Errors/VLMError.h"
#include "Core/Errors/VLMErrorEnums.h"

class VLMStartupOperationProtocol {
 public:
  virtual ~VLMStartupOperationProtocol() = default;
  virtual void startup_completed() = 0;
  // The minimal start-up stopped on a missing folder; the interface stays inert.
  virtual void startup_failed(const VLMError&) {}
};
