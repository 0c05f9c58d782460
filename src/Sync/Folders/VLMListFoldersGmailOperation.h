// The Gmail labels of the account of `account_shadow` (users.labels.list for "me", one request,
// no paging); the result is the VLMGmailLabelList of the answer.
#pragma once

#include "Accounts/Google/VLMDecodedQueryGmailOperation.h"
#include "Sync/Folders/VLMGmailLabelList.h"

class VLMListFoldersGmailOperation
    : public VLMDecodedQueryGmailOperation<VLMGmailLabelList, &vlm_gmail_label::list_from_json> {
 public:
  nova::google::ServiceQuery build_query() override;
};
