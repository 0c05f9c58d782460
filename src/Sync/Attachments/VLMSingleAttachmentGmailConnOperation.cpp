/*
 * Builds the Gmail request for one attachment's body, checking first that both ids it needs are
 * present.
 */
#include "Sync/Attachments/VLMSingleAttachmentGmailConnOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Sync/Gmail/VLMGmailGetQueries.h"

nova::google::ServiceQuery VLMSingleAttachmentGmailConnOperation::build_query() {
  if (!message_id) throw VLMError(data_error::missing_messageid);
  if (!attachment_id) throw VLMError(data_error::missing_attachmentid);
  return vlm_gmail_get::attachment(*message_id, *attachment_id);
}
