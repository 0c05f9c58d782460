// Refreshes the aliases of several Gmail accounts, one after another, in list order: one
// VLMAliasListOperation per shadow. The shadows are `account_multiple_shadow`, else the result
// of the operation before it when that is a list of account shadows; without either it fails
// with data_error.missing_account. Finishes with no result.
#pragma once

#include "Accounts/Unified/VLMGmailAccountsShadowDataOperation.h"
#include "Core/Operations/VLMOperation.h"

#include <optional>

class VLMMultipleAliasListOperation : public VLMOperation<void> {
 public:
  std::optional<VLMAccountShadowList> account_multiple_shadow;

  void execute() override;
};
