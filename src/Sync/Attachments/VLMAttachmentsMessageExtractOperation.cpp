/*
 * Resolves a message and returns snapshots of the attachments that pass the request's filters.
 */
#include "Sync/Attachments/VLMAttachmentsMessageExtractOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Store/Messages/VLMMessageUtility.h"
#include "Sync/Attachments/VLMAttachmentShadowList.h"

VLMValueList VLMAttachmentsMessageExtractOperation::transaction_body(nova::data::Transaction& transaction) {
  // The snapshot's reference is resolved again in this transaction. A missing snapshot gives a
  // null entity, so both cases meet the same throw.
  const VLMMessage message = message_shadow ? message_shadow->message.in(transaction) : VLMMessage();
  if (!message) throw VLMError(data_error::missing_message);
  return vlm_attachment_list::shadows_of(
      VLMMessageUtility::filter_attachments(message, raw_value(filter_type), vlm_attachment_list::downloaded_filter(force)),
      "VLMAttachmentsMessageExtractOperation ");
}
