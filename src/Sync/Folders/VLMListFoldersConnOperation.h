// Lists the Gmail labels of the account of `account_shadow` into its folders: labels.list
// (VLMListFoldersGmailOperation), the merge (VLMListFoldersDataOperation) and, with
// `calculate_counters`, the counters of the account's system folders
// (VLMCountersFoldersConnOperation). The steps run one after another with the base's chain
// flags, so a failed listing cancels the rest and every error also reaches the parents.
// Finishes with the merge's result (true when the folders changed), or with no result and the
// error of the step that failed (a failed counters step leaves the merge stored).
#pragma once

#include "Core/Operations/VLMOperation.h"
#include "Store/Shadows/VLMAccountShadow.h"

#include <memory>

class VLMListFoldersConnOperation : public VLMOperation<bool> {
 public:
  std::shared_ptr<VLMAccountShadow> account_shadow;
  bool calculate_counters = true;

  void execute() override;
};
