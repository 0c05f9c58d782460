// Deletes threads (users.threads.delete) or messages (users.messages.delete) for good, one batch
// entry per identifier. The result is the batch result when some of its failures count, and an
// empty batch result when none does: every entry done (Gmail answers a delete with an empty
// 2xx), or failed only with done_error_code. Failures such as a 404 stay in the result.
#pragma once

#include "Accounts/Google/VLMGmailWriteQueries.h"
#include "Accounts/Google/VLMQueryServiceConnGmailOperation.h"

class VLMThreadDeleteGmailOperation : public VLMQueryServiceConnGmailOperation {
 public:
  // The failure code that counts as done for a permanent delete.
  static constexpr int done_error_code = -3001;

  vlm_gmail_write::IdList thread_id;
  vlm_gmail_write::IdList message_id;
  bool message_mode = false;

  nova::google::ServiceQuery build_query() override;
  void finish(VLMValue result, std::optional<VLMError> error) override;
};
