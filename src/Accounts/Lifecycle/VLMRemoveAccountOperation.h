// Removes an account: its push registration, its data (and folder on disk), its Google service
// objects; then the follow-up steps (visibility, selection, order).
#pragma once

#include "Accounts/Manager/VLMAccountManager.h"
#include "Core/Operations/VLMBaseOperation.h"

#include <memory>

class VLMRemoveAccountOperation : public VLMBaseOperation {
 public:
  VLMAccountRef account;
  // The manager whose selection is looked at again.
  std::shared_ptr<VLMAccountManagerProtocol> xaccount_protocol;

  void execute() override;
};
