// Deletes a Gmail label (users.labels.delete for "me" and `folder_identifier`); no result.
// Without `folder_identifier` it fails with data_error.missing_folder before anything is sent.
#pragma once

#include "Accounts/Google/VLMQueryServiceConnGmailOperation.h"

#include <optional>
#include <string>

class VLMDeleteFolderGmailOperation : public VLMQueryServiceConnGmailOperation {
 public:
  std::optional<std::string> folder_identifier;

  nova::google::ServiceQuery build_query() override;
};
