// One account's feed import: the request (VLMContactGmailSingleAccountImportConnOperation), then
// the store step (VLMContactGmailSingleAccountImportDataOperation), which runs whatever happened
// to the request. Finishes with the store step's rows, or with nothing when a step failed; the
// failure stays with its step and is written to the log once, as "contacts feed of ", the
// account's mail, " failed: " and the error (an error status names the status). Fails with
// data_error.missing_account without an account.
#pragma once

#include "Core/Operations/VLMOperation.h"
#include "Core/Operations/VLMValue.h"
#include "Store/Shadows/VLMAccountShadow.h"

#include <memory>

class VLMContactGmailSingleAccountImportOperation : public VLMOperation<VLMValueList> {
 public:
  std::shared_ptr<VLMAccountShadow> account_shadow;

  void execute() override;
};
