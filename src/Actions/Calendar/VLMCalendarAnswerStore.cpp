/*
 * Writes a sent answer to the attachment, then marks the thread it belongs to as changed.
 */
#include "Actions/Calendar/VLMCalendarAnswerStore.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Store/Threads/VLMSortThreadUtility.h"

void VLMCalendarAnswerStore::store_answer(const std::shared_ptr<VLMAttachmentShadow>& attachment_shadow,
                                          calendar_action answer, nova::data::Transaction& transaction) {
  VLMAttachment attachment;
  if (attachment_shadow) attachment = attachment_shadow->attachment.in(transaction);
  // A null shadow and a deleted attachment both end here, before anything is written.
  if (!attachment) throw VLMError(data_error::missing_attachment);
  attachment.set_event_invite(raw_value(answer));
  // Without a message or a thread the answer is still kept; only the marking of the thread is
  // skipped.
  if (const VLMMessage message = attachment.message())
    if (VLMThread thread = message.thread()) {
      thread.set_last_change_date(transaction.now());
      VLMSortThreadUtility::touch_sort_rows(thread);
    }
}
