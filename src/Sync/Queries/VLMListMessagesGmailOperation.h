// One page of users.messages.list for "me"; the result is the VLMGmailMessageList of the answer
// (list entries with id and threadId, nextPageToken while more pages exist).
#pragma once

#include "Sync/Queries/VLMGmailListQueryOperation.h"

class VLMListMessagesGmailOperation
    : public VLMGmailListQueryOperation<VLMGmailMessageList, &vlm_gmail_lists::messages> {
 public:
  nova::google::ServiceQuery build_query() override;
};
