// Enables or disables an account and its aliases, then the follow-up steps (visibility,
// selection, order).
#pragma once

#include "Accounts/Manager/VLMAccountManager.h"
#include "Core/Operations/VLMBaseOperation.h"
#include "Store/Enums/VLMStoredEnums.h"

#include <memory>
#include <optional>

class VLMEnableAccountOperation : public VLMBaseOperation {
 public:
  VLMAccountRef account;
  std::optional<account_state> account_statex;
  // The manager whose selection is looked at again.
  std::shared_ptr<VLMAccountManagerProtocol> xaccount_protocol;

  void execute() override;
};
