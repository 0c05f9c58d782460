// users.messages.attachments.get of one attachment of a message; the result is the answer's
// message part body (the bytes as web-safe base64 in `data`, and `size`).
#pragma once

#include "Accounts/Google/VLMDecodedQueryGmailOperation.h"
#include "Formats/Attachments/VLMGmailMessagePart.h"
#include "Sync/Gmail/VLMGmailJson.h"

#include <optional>
#include <string>

namespace vlm_gmail_decode {
inline VLMGmailMessagePart::Body part_body(const std::string& text) { return vlm_gmail_json::part_body_from_json(text); }
}  // namespace vlm_gmail_decode

class VLMSingleAttachmentGmailConnOperation
    : public VLMDecodedQueryGmailOperation<VLMGmailMessagePart::Body, &vlm_gmail_decode::part_body> {
 public:
  std::optional<std::string> message_id;
  std::optional<std::string> attachment_id;

  // Throws data_error.missing_messageid, then data_error.missing_attachmentid.
  nova::google::ServiceQuery build_query() override;
};
