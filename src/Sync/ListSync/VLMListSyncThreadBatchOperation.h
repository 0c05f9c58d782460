// users.threads.get for each thread id, in `format`, as one Gmail batch (a page of up to 100
// threads is one batch request). The ids are `thread_ids`, else taken once from the previous
// operation's result: a list of Gmail threads, or a threads.list page (VLMGmailThreadList);
// threads without id are skipped. Without any id the operation finishes at once with neither
// result nor error.
//
// Result: the VLMGmailThreadBatch of the answer (a failed part is no error of the operation and
// keeps the thread id it asked for); a request that fails as a whole fails the operation.
#pragma once

#include "Accounts/Google/VLMQueryServiceConnGmailOperation.h"

#include <optional>
#include <string>
#include <vector>

class VLMListSyncThreadBatchOperation : public VLMQueryServiceConnGmailOperation {
 public:
  std::optional<std::vector<std::string>> thread_ids;
  std::string format = "full";

  bool should_execute() override;
  // Throws data_error.missing_thread without ids, gmail_error.no_query for an empty list.
  nova::google::ServiceQuery build_query() override;
  void query_completed(VLMValue result, std::optional<VLMError> error) override;

  // Fills thread_ids from the previous operation when absent; the ids, or nothing when none.
  const std::optional<std::vector<std::string>>& resolve_thread_ids();

 private:
  bool resolved_ = false;
};
