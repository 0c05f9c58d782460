/*
 * Saves a fetched attachment body to disk, then brings the attachment, its message and its thread
 * in the store into line with it.
 */
#include "Sync/Attachments/VLMSingleAttachmentParseOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Formats/Attachments/VLMAttachmentUtility.h"
#include "Store/Threads/VLMSortThreadUtility.h"

std::shared_ptr<VLMAttachmentShadow> VLMSingleAttachmentParseOperation::transaction_body(
    nova::data::Transaction& transaction) {
  if (!part_body) {
    const VLMOperationPtr previous = previous_operation();
    if (previous) part_body = previous->result().as<VLMGmailMessagePart::Body>();
  }
  if (!part_body) throw VLMError(data_error::missing_body_part);
  if (!attach_shadow) throw VLMError(data_error::missing_attachment);
  const VLMAttachment attachment = attach_shadow->attachment.in(transaction);
  if (!attachment) throw VLMError(data_error::missing_attachment);

  // The file is written before any store change, so a failed write throws with the downloaded flag
  // untouched.
  if (!part_body->data || !VLMAttachmentUtility::write_attachment_to_disk(attachment, *part_body->data))
    throw VLMError(data_error::cannot_save_attachment_to_disk);
  attachment.set_downloaded(1);

  if (const VLMMessage message = attachment.message()) {
    std::int16_t downloaded = 0;
    // Runs after set_downloaded, so this attachment is included. Counting afresh also suits a
    // repeated download: with 2 of 3 downloaded, fetching one of those two again still gives 2.
    for (const VLMAttachment& each : message.attachments()) downloaded += each.downloaded() == 1 ? 1 : 0;
    message.set_attachmentDownloadedCount(downloaded);
    if (const VLMThread thread = message.thread()) {
      thread.set_last_change_date(transaction.now());
      VLMSortThreadUtility::touch_sort_rows(thread);
    }
  }
  return VLMAttachmentShadow::make(attachment);
}
