// Lists the folders of several accounts: one VLMListFoldersConnOperation per account snapshot
// of the operation before it (a VLMAccountShadowList; without one it fails with
// data_error.missing_account), with `calculate_counters` copied. The listings run as a chain,
// so the accounts are listed one at a time in list order, although the sub-queue is four wide.
// Their chain flags are off, so an account that fails does not stop the ones after it; its
// error still reaches this operation, which then finishes with the last error written and no
// result. Otherwise the result is the accounts' Bool results, in order.
#pragma once

#include "Core/Operations/VLMOperation.h"

class VLMListMultipleFoldersConnOperation : public VLMOperation<VLMValueList> {
 public:
  bool calculate_counters = true;

  void execute() override;
};
