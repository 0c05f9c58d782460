// Deletes many messages for good in one users.messages.batchDelete call. The result is the
// call's answer body, absent for Gmail's empty 204 answer.
#pragma once

#include "Accounts/Google/VLMGmailWriteQueries.h"
#include "Accounts/Google/VLMQueryServiceConnGmailOperation.h"

class VLMMessageBatchDeleteGmailOperation : public VLMQueryServiceConnGmailOperation {
 public:
  vlm_gmail_write::IdList message_id;

  // Fails with action_error.missing_messageid without message_id.
  nova::google::ServiceQuery build_query() override;
};
