// One Gmail label with its counters (users.labels.get for "me" and `folder_identifier`); the
// result is the VLMGmailLabel of the answer. Without `folder_identifier` it fails with
// data_error.missing_folder before anything is sent.
#pragma once

#include "Accounts/Google/VLMDecodedQueryGmailOperation.h"
#include "Sync/Folders/VLMGmailLabelList.h"

#include <optional>
#include <string>

class VLMGetFolderGmailOperation
    : public VLMDecodedQueryGmailOperation<VLMGmailLabel, &vlm_gmail_label::label_from_json> {
 public:
  std::optional<std::string> folder_identifier;

  nova::google::ServiceQuery build_query() override;
};
