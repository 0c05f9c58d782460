// users.threads.get for each of `thread_ids`, in `format`, as one Gmail batch. The result is the
// batch result as the client gives it (a failed part is no error of the operation); a request
// that fails as a whole fails the operation.
#pragma once

#include "Accounts/Google/VLMQueryServiceConnGmailOperation.h"

#include <optional>
#include <string>
#include <vector>

class VLMGetThreadsGmailOperation : public VLMQueryServiceConnGmailOperation {
 public:
  std::optional<std::vector<std::string>> thread_ids;
  std::string format = "full";

  // Throws data_error.missing_thread without ids, gmail_error.no_query for an empty list.
  nova::google::ServiceQuery build_query() override;
};
