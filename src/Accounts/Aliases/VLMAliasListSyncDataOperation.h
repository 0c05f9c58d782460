// Writes an account's send-as addresses (the VLMGmailSendAsList the operation before it
// finished with; any other result counts as an empty list) into the store, in one transaction:
// each address other than the account's own becomes an alias of the account, the Gmail
// signature of an address is copied into a signature row (flagged Gmail and default) of the
// alias or account the first time that row is seen, and every row of the account (the account
// and its aliases) left without any signature gets an empty default one. Aliases are only
// added, never removed. Problems with one address are logged and that address skipped.
//
// Result: true when at least one Gmail signature row was made. Fails with
// data_error.missing_account when `account_shadow` is absent or its account is gone.
#pragma once

#include "Core/Operations/VLMDataOperation.h"
#include "Store/Shadows/VLMAccountShadow.h"

#include <memory>

class VLMAliasListSyncDataOperation : public VLMDataOperation<bool> {
 public:
  std::shared_ptr<VLMAccountShadow> account_shadow;

  bool transaction_body(nova::data::Transaction& transaction) override;
};
