// users.messages.get for each message of `gmail_messages` that has an id, in `format`, as one
// Gmail batch. The result is the batch result (a failed part is no error of the operation).
#pragma once

#include "Accounts/Google/VLMQueryServiceConnGmailOperation.h"
#include "Sync/Gmail/VLMGmailResources.h"

#include <optional>
#include <string>
#include <vector>

class VLMDownloadMessagesBunchGmailConnOperation : public VLMQueryServiceConnGmailOperation {
 public:
  std::optional<std::vector<VLMGmailMessage>> gmail_messages;
  std::string format = "full";

  // Throws data_error.missing_messages without messages, gmail_error.no_query when none has an id.
  nova::google::ServiceQuery build_query() override;
};
