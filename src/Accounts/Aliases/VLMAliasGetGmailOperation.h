// One send-as address of the account of `account_shadow` (users.settings.sendAs.get for "me");
// the result is its VLMGmailSendAs. Without `send_as_mail` it fails with data_error.missing_email.
#pragma once

#include "Accounts/Google/VLMDecodedQueryGmailOperation.h"
#include "Accounts/Aliases/VLMGmailSendAs.h"

#include <optional>
#include <string>

class VLMAliasGetGmailOperation : public VLMDecodedQueryGmailOperation<VLMGmailSendAs, &vlm_send_as::from_json> {
 public:
  std::optional<std::string> send_as_mail;

  nova::google::ServiceQuery build_query() override;
};
