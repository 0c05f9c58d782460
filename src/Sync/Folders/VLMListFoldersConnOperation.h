// Lists the Gmail labels of the account of `account_shadow` into its folders: labels.list
// (VLMListFoldersGmailOperation), then the merge (VLMListFoldersDataOperation, which takes the
// listed labels' counters when `calculate_counters` is set). Finishes with the merge's result
// (true when the folders changed) or with the error of the step that failed; the chain flags
// stay the base's, so the error also reaches the parents.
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
