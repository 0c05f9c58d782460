// Stores fetched counters in the folders of the account of `account_shadow`, in one
// transaction. The labels are the result of the operation before it:
// - one VLMGmailLabel (a labels.get): its counters go into the account's folder with the
//   label's id; a label without id, or without such a folder, stores nothing;
// - a batch of labels.get: when any part failed, every failure is logged, nothing is stored
//   and the first failure is the error; else each label's counters go into the account's folder
//   with its id (labels without a folder are skipped).
// A counter a label does not carry keeps its stored value. Fails with
// data_error.missing_account when `account_shadow` is absent or its account is gone.
#pragma once

#include "Core/Operations/VLMDataOperation.h"
#include "Store/Shadows/VLMAccountShadow.h"

#include <memory>

class VLMCountersFoldersUpdateDataOperation : public VLMDataOperation<void> {
 public:
  std::shared_ptr<VLMAccountShadow> account_shadow;

  void transaction_body(nova::data::Transaction& transaction) override;
};
