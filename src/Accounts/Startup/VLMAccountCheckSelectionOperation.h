// Looks at the selection again (at start-up, after a removal or an enabling): chooses the
// account to show in a transaction, then selects it on the main queue.
#pragma once

#include "Accounts/Manager/VLMAccountManager.h"
#include "Core/Operations/VLMBaseOperation.h"

#include <memory>

class VLMAccountCheckSelectionOperation : public VLMBaseOperation {
 public:
  VLMAccountCheckSelectionOperation();

  std::shared_ptr<VLMAccountManagerProtocol> xaccount_protocol;

  void execute() override;
};
