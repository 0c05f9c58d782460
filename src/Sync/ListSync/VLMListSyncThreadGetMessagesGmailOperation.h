// users.messages.get for each id, in the given format, as one Gmail batch; the result is the
// batch result (a failed part is no error of the operation).
#pragma once

#include "Accounts/Google/VLMQueryServiceConnGmailOperation.h"

#include <optional>
#include <string>
#include <vector>

class VLMListSyncThreadGetMessagesGmailOperation : public VLMQueryServiceConnGmailOperation {
 public:
  // Absent: the ids of the previous operation's std::vector<VLMGmailMessage>.
  std::optional<std::vector<std::string>> messages_id;
  std::string format = "full";

  // Throws data_error.missing_messages without ids to take, gmail_error.no_query for no id.
  nova::google::ServiceQuery build_query() override;
};
