// Label changes on many messages in one users.messages.batchModify call. The result is the
// call's answer body, absent for Gmail's empty 204 answer.
#pragma once

#include "Accounts/Google/VLMGmailWriteQueries.h"
#include "Accounts/Google/VLMQueryServiceConnGmailOperation.h"

class VLMMessageBatchModifyGmailOperation : public VLMQueryServiceConnGmailOperation {
 public:
  vlm_gmail_write::IdList message_id;
  vlm_gmail_write::IdList folder_add_id;
  vlm_gmail_write::IdList folder_remove_id;

  // Fails with action_error.missing_messageid without message_id, then with
  // action_error.missing_folderid without a label; an empty message_id list is sent as it is.
  nova::google::ServiceQuery build_query() override;
};
