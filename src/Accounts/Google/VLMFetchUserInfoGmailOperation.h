// The OAuth user information of the authorised account ({"id", "email", "name", "picture", …})
// as an nlohmann::json value; a body that is not JSON fails with the JSON reader's error.
#pragma once

#include "Accounts/Google/VLMUrlServiceConnGmailOperation.h"

class VLMFetchUserInfoGmailOperation : public VLMUrlServiceConnGmailOperation {
 public:
  std::optional<std::string> request_url() override;
  VLMValue decode_data(const std::string& data) override;
};
