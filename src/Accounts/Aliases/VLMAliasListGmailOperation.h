// The send-as addresses of the account of `account_shadow` (users.settings.sendAs.list for
// "me"); the result is the VLMGmailSendAsList of the answer.
#pragma once

#include "Accounts/Google/VLMDecodedQueryGmailOperation.h"
#include "Accounts/Aliases/VLMGmailSendAs.h"

class VLMAliasListGmailOperation : public VLMDecodedQueryGmailOperation<VLMGmailSendAsList, &vlm_send_as::list_from_json> {
 public:
  nova::google::ServiceQuery build_query() override;
};
