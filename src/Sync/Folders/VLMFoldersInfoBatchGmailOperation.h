// One batch request of users.labels.get for "me", one part per label id, in order. The ids are
// the result of the operation before it: a list of label ids, or a list of folder shadows whose
// label ids are taken. Anything else fails with data_error.missing_folders, no id at all with
// gmail_error.no_query, both before anything is sent. The result is the batch result, each
// part's label or failure.
#pragma once

#include "Accounts/Google/VLMQueryServiceConnGmailOperation.h"

class VLMFoldersInfoBatchGmailOperation : public VLMQueryServiceConnGmailOperation {
 public:
  nova::google::ServiceQuery build_query() override;
};
