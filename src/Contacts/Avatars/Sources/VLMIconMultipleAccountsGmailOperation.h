// The photo search over the accounts: one VLMIconSingleAccountGmailOperation per account, in
// order, each an independent step that interrupts the chain when it finds a photo (so the step
// right after one that found a photo cancels itself, and the one after that runs again), then
// VLMIconFetchGmailOperation, which always runs. Finishes with its outcome. Takes the accounts
// from the step before; fails with operation_error.invalid_input without mail_icon or accounts.
#pragma once

#include "Accounts/Unified/VLMGmailAccountsShadowDataOperation.h"
#include "Contacts/Avatars/VLMIconShadow.h"
#include "Core/Operations/VLMBaseOperation.h"

#include <optional>

class VLMIconMultipleAccountsGmailOperation : public VLMBaseOperation {
 public:
  VLMIconShadowPtr mail_icon;
  std::optional<VLMAccountShadowList> accounts;

  void execute() override;
};
