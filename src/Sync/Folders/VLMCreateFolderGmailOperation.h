// Creates a Gmail label (users.labels.create for "me" with `gmail_label` as the body); the
// result is the created VLMGmailLabel. Without `gmail_label` it fails with
// data_error.missing_folder before anything is sent.
#pragma once

#include "Accounts/Google/VLMDecodedQueryGmailOperation.h"
#include "Sync/Folders/VLMGmailLabelList.h"

#include <optional>

class VLMCreateFolderGmailOperation
    : public VLMDecodedQueryGmailOperation<VLMGmailLabel, &vlm_gmail_label::label_from_json> {
 public:
  std::optional<VLMGmailLabel> gmail_label;

  nova::google::ServiceQuery build_query() override;
};
