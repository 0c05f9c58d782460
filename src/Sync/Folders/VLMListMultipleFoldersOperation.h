// Lists the folders of every enabled account, one account after another, in account order:
// the accounts (VLMUnrollEnabledAccountMultipleFoldersDataOperation), then their listings
// (VLMListMultipleFoldersConnOperation, with `calculate_counters` copied). Finishes with the
// accounts' Bool results (an empty list without enabled accounts), or, when an account failed,
// with the last error written and no result, though the other accounts were listed and stored.
#pragma once

#include "Core/Operations/VLMOperation.h"

class VLMListMultipleFoldersOperation : public VLMOperation<VLMValueList> {
 public:
  bool calculate_counters = true;

  void execute() override;
};
