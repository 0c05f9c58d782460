// The Gmail profile of the authorised account ({"emailAddress", "messagesTotal", …}) as an
// nlohmann::json value; a body that is not JSON fails with the JSON reader's error.
#pragma once

#include "Accounts/Google/VLMUrlServiceConnGmailOperation.h"

class VLMFetchProfileGmailOperation : public VLMUrlServiceConnGmailOperation {
 public:
  std::optional<std::string> request_url() override;
  VLMValue decode_data(const std::string& data) override;
};
