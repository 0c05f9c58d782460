// Refreshes the aliases of one Gmail account: its send-as list from Gmail, then the store step
// (VLMAliasListSyncDataOperation). The Gmail call's chain flags are off, so a failed call only
// makes the store step cancel itself and does not reach this operation or its parents.
// Finishes with no result; fails with data_error.missing_account without `account_shadow`.
#pragma once

#include "Core/Operations/VLMOperation.h"
#include "Store/Shadows/VLMAccountShadow.h"

#include <memory>

class VLMAliasListOperation : public VLMOperation<void> {
 public:
  std::shared_ptr<VLMAccountShadow> account_shadow;

  void execute() override;
};
