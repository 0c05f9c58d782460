/*
 * Chains the Gmail request for an attachment's bytes with the step that stores them.
 */
#include "Sync/Attachments/VLMSingleAttachmentOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Sync/Attachments/VLMSingleAttachmentGmailConnOperation.h"
#include "Sync/Attachments/VLMSingleAttachmentParseOperation.h"

void VLMSingleAttachmentOperation::execute() {
  if (!attach_shadow) throw VLMError(data_error::missing_attachment);
  auto get = std::make_shared<VLMSingleAttachmentGmailConnOperation>();
  // Without a message the account and message id stay unset, and it is left to the request step to
  // fail.
  if (attach_shadow->message) {
    get->account_shadow = attach_shadow->message->account;
    get->message_id = attach_shadow->message->gmail_message_id;
  }
  get->attachment_id = attach_shadow->attachment_id;
  auto parse = std::make_shared<VLMSingleAttachmentParseOperation>();
  // part_body is left unset, so the parse step takes the body from the request before it.
  parse->attach_shadow = attach_shadow;
  run_children({get, parse}, chain_mode::last);
}
