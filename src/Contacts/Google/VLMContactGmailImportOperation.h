// The import of the contacts of every enabled Gmail account from the Google contacts feed: the
// accounts (VLMGmailAccountsShadowDataOperation, by `order`), then their feeds
// (VLMContactGmailMultipleAccountsImportOperation). Finishes with the rows this run created;
// a failure of the accounts query is its failure, one account's never is. Nothing in the
// application starts it.
#pragma once

#include "Core/Operations/VLMOperation.h"
#include "Core/Operations/VLMValue.h"

class VLMContactGmailImportOperation : public VLMOperation<VLMValueList> {
 public:
  void execute() override;
};
