// One page of users.threads.list for "me"; the result is the VLMGmailThreadList of the answer
// (threads with their ids, nextPageToken while more pages exist).
#pragma once

#include "Sync/Queries/VLMGmailListQueryOperation.h"

class VLMListThreadsGmailOperation : public VLMGmailListQueryOperation<VLMGmailThreadList, &vlm_gmail_lists::threads> {
 public:
  // The `q` text last built (kept for reading only).
  std::optional<std::string> cache_query;

  // "ALL MAIL" stands for no label.
  nova::google::ServiceQuery build_query() override;
};
