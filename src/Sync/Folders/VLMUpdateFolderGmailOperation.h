// Changes a Gmail label: users.labels.patch for "me" and `folder_identifier`, with
// `gmail_label` as the body. Only the fields the caller filled in the label are sent, and only
// they change: a rename keeps the label's colour, a colour change its name (a labels.update
// would replace the whole label and needs the name and both visibilities). The result is the
// changed VLMGmailLabel. Without either field it fails with data_error.missing_folder before
// anything is sent.
#pragma once

#include "Accounts/Google/VLMDecodedQueryGmailOperation.h"
#include "Sync/Folders/VLMGmailLabelList.h"

#include <optional>
#include <string>

class VLMUpdateFolderGmailOperation
    : public VLMDecodedQueryGmailOperation<VLMGmailLabel, &vlm_gmail_label::label_from_json> {
 public:
  std::optional<VLMGmailLabel> gmail_label;
  std::optional<std::string> folder_identifier;

  nova::google::ServiceQuery build_query() override;
};
