// The second step of the push pass: one VLMPushAccountOperation per account shadow that the
// step before produced, run one after the other; one account's failure does not stop the
// others. Without a list of shadows before it: data_error.missing_account.
#pragma once

#include "Core/Operations/VLMBaseOperation.h"

#include <string>

class VLMPushUnrollAccountOperation : public VLMBaseOperation {
 public:
  std::string folder_id = "INBOX";

  void execute() override;
};
