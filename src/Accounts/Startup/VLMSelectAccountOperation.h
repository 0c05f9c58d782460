// Carries an account chosen inside a transaction over to the account manager: on the main
// queue it finds the account again and selects it (which selects its inbox). An account deleted
// in the meantime is not selected. Finishes with neither result nor error.
#pragma once

#include "Accounts/Manager/VLMAccountManager.h"
#include "Core/Operations/VLMBaseOperation.h"
#include "Store/Shadows/VLMAccountShadow.h"

#include <memory>

class VLMSelectAccountOperation : public VLMBaseOperation {
 public:
  VLMSelectAccountOperation();

  std::shared_ptr<VLMAccountShadow> account_shadow;
  std::shared_ptr<VLMAccountManagerProtocol> xaccount_protocol;

  void execute() override;
};
