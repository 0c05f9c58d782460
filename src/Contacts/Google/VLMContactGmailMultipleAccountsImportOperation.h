// The feed import of several accounts, one after another in list order: one
// VLMContactGmailSingleAccountImportOperation per account, each keeping its own failure, so
// that one account's failure never stops the next. Finishes with the rows created, accounts in
// order and each account's in feed order; with an empty list at once for no accounts. The
// accounts are `account_multiple_shadow`, else the result of the step before when that is a
// list of account shadows; without either it fails with data_error.missing_account.
#pragma once

#include "Accounts/Unified/VLMGmailAccountsShadowDataOperation.h"
#include "Core/Operations/VLMOperation.h"
#include "Core/Operations/VLMValue.h"

#include <optional>

class VLMContactGmailMultipleAccountsImportOperation : public VLMOperation<VLMValueList> {
 public:
  std::optional<VLMAccountShadowList> account_multiple_shadow;

  void execute() override;
};
