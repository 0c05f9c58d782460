// users.messages.get of one message in `format`; the result is the VLMGmailMessage of the answer.
#pragma once

#include "Accounts/Google/VLMDecodedQueryGmailOperation.h"
#include "Sync/Gmail/VLMGmailJson.h"
#include "Sync/Gmail/VLMGmailResources.h"

#include <optional>
#include <string>

namespace vlm_gmail_decode {
inline VLMGmailMessage message(const std::string& text) { return vlm_gmail_json::message_from_json(text); }
}  // namespace vlm_gmail_decode

class VLMDownloadSingleMessageGmailConnOperation
    : public VLMDecodedQueryGmailOperation<VLMGmailMessage, &vlm_gmail_decode::message> {
 public:
  std::optional<VLMGmailMessage> gmail_message;  // not read
  std::optional<std::string> gmail_message_id;
  std::string format = "full";

  // Throws data_error.missing_messageid without an id.
  nova::google::ServiceQuery build_query() override;
};
