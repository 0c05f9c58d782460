// The store steps of the account changes, one transaction each:
// - VLMRemoveAccountDataOperation deletes the account; the store's delete rules take its
//   folders, threads, messages, aliases, signatures and actions, and its folder on disk goes
//   once the deletion has committed;
// - VLMEnableAccountDataOperation sets the state of the account and of its aliases;
// - VLMReorderAccountDataOperation numbers the accounts of `accounts` 0, 1, 2 … in the given
//   order, or, without a list, renumbers every account but the unified one and the aliases in
//   their current order;
// - VLMUpdateAccountDataOperation applies an edit of the account detail sheet.
#pragma once

#include "Accounts/Manager/VLMAccountDetailUpdate.h"
#include "Core/Operations/VLMDataOperation.h"
#include "Store/Enums/VLMStoredEnums.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class VLMRemoveAccountDataOperation : public VLMDataOperation<void> {
 public:
  VLMAccountRef account;
  void transaction_body(nova::data::Transaction& transaction) override;
  // Once the deletion has committed, the account's Google services are dropped too, so that its
  // credentials do not stay live for the rest of the run.
  void finish_operation(VLMValue result, std::optional<VLMError> error, bool change_state) override;

 private:
  std::optional<std::string> removed_mail_;
};

class VLMEnableAccountDataOperation : public VLMDataOperation<void> {
 public:
  VLMAccountRef account;
  std::optional<account_state> account_statex;
  void transaction_body(nova::data::Transaction& transaction) override;
};

class VLMReorderAccountDataOperation : public VLMDataOperation<void> {
 public:
  std::optional<std::vector<VLMAccountRef>> accounts;
  void transaction_body(nova::data::Transaction& transaction) override;
};

class VLMUpdateAccountDataOperation : public VLMDataOperation<void> {
 public:
  std::shared_ptr<VLMAccountDetailUpdate> bag;
  void transaction_body(nova::data::Transaction& transaction) override;
};
