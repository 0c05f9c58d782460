// Moves threads (users.threads.trash) or messages (users.messages.trash) to the trash, one batch
// entry per identifier; the result is the batch result.
#pragma once

#include "Accounts/Google/VLMGmailWriteQueries.h"
#include "Accounts/Google/VLMQueryServiceConnGmailOperation.h"

class VLMThreadTrashGmailOperation : public VLMQueryServiceConnGmailOperation {
 public:
  vlm_gmail_write::IdList thread_id;
  vlm_gmail_write::IdList message_id;
  bool message_mode = false;

  nova::google::ServiceQuery build_query() override;
};
