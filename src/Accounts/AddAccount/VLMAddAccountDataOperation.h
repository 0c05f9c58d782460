// The third step of adding an account: stores the account with its tokens and its archived
// authorization (both encrypted at rest) and creates its folder on disk. Result: its shadow.
//
// The address is stored trimmed and lower-cased, so that one mailbox cannot be added twice
// under two spellings; an address already present as an account is refused, one present as a
// send-as alias of another account becomes an account of its own.
#pragma once

#include "Accounts/AddAccount/VLMAccountInfo.h"
#include "Core/Operations/VLMDataOperation.h"
#include "Store/Shadows/VLMAccountShadow.h"

#include <memory>

class VLMAddAccountDataOperation : public VLMDataOperation<std::shared_ptr<VLMAccountShadow>> {
 public:
  std::shared_ptr<VLMAccountInfo> account_info;

  std::shared_ptr<VLMAccountShadow> transaction_body(nova::data::Transaction& transaction) override;
};
