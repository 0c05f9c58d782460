// Writes a send-as resource back to Gmail (users.settings.sendAs.patch for "me" and the
// resource's `sendAsEmail`, with the whole resource as the body); the result is the patched
// VLMGmailSendAs. The resource is `send_as`, else the result of the operation before it when
// that is a VLMGmailSendAs. Fails with data_error.missing_sendas without a resource and with
// data_error.missing_email when it has no `sendAsEmail`.
#pragma once

#include "Accounts/Google/VLMDecodedQueryGmailOperation.h"
#include "Accounts/Aliases/VLMGmailSendAs.h"

#include <optional>

class VLMAliasPatchGmailOperation : public VLMDecodedQueryGmailOperation<VLMGmailSendAs, &vlm_send_as::from_json> {
 public:
  std::optional<VLMGmailSendAs> send_as;

  nova::google::ServiceQuery build_query() override;
};
