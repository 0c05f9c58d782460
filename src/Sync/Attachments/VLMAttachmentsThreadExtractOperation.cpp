/*
 * Resolves a thread and returns snapshots of the attachments that pass the request's filters.
 */
#include "Sync/Attachments/VLMAttachmentsThreadExtractOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Store/Threads/VLMThreadUtility.h"
#include "Sync/Attachments/VLMAttachmentShadowList.h"

VLMValueList VLMAttachmentsThreadExtractOperation::transaction_body(nova::data::Transaction& transaction) {
  // The thread is resolved in this step's own transaction; without a snapshot it stays null and
  // the check below throws.
  const VLMThread thread = thread_shadow ? thread_shadow->thread.in(transaction) : VLMThread();
  if (!thread) throw VLMError(data_error::missing_thread);
  return vlm_attachment_list::shadows_of(
      VLMThreadUtility::get_attachments(thread, raw_value(filter_type), vlm_attachment_list::downloaded_filter(force)),
      "VLMAttachmentsThreadExtractOperation ");
}
