// Label changes on threads (users.threads.modify) or messages (users.messages.modify), one
// batch entry per identifier; the result is the batch result.
#pragma once

#include "Accounts/Google/VLMGmailWriteQueries.h"
#include "Accounts/Google/VLMQueryServiceConnGmailOperation.h"

#include <map>
#include <utility>

class VLMThreadMessageModifyGmailOperation : public VLMQueryServiceConnGmailOperation {
 public:
  vlm_gmail_write::IdList thread_id;         // used when message_mode is false
  vlm_gmail_write::IdList message_id;        // used when message_mode is true
  vlm_gmail_write::IdList folder_add_id;     // Gmail label ids to add
  vlm_gmail_write::IdList folder_remove_id;  // Gmail label ids to remove
  bool message_mode = false;
  // Identifiers that take labels of their own, in place of folder_add_id and folder_remove_id:
  // the labels to add, then the labels to remove.
  std::map<std::string, std::pair<std::vector<std::string>, std::vector<std::string>>> id_labels;

  // Fails with action_error.missing_folderid without a label to add or remove, then as
  // vlm_gmail_write::batch_for says.
  nova::google::ServiceQuery build_query() override;
};
