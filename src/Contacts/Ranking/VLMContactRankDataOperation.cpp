/*
 * Settles which message is meant, reads its row in this transaction and leaves the ranking to
 * rank_message. The thread is consulted only when no message was given.
 */
#include "Contacts/Ranking/VLMContactRankDataOperation.h"

#include "Contacts/Records/VLMContactList.h"
#include "Contacts/Records/VLMContactUtility.h"
#include "Store/Threads/VLMThreadUtility.h"

VLMValueList VLMContactRankDataOperation::transaction_body(nova::data::Transaction& transaction) {
  std::shared_ptr<VLMMessageShadow> shadow = message_shadow;
  if (!shadow && thread_shadow) {
    if (VLMThread thread = thread_shadow->thread.in(transaction)) {
      const VLMFolder folder = selected_folder ? selected_folder->folder().in(transaction) : VLMFolder();
      if (VLMMessage message = VLMThreadUtility::get_last_message(thread, folder)) shadow = VLMMessageShadow::make(message);
    }
  }
  if (!shadow) throw VLMError(data_error::missing_message);
  // The shadow may outlive its row, so the message is looked up again here; a row deleted in the
  // meantime ends in missing_message.
  VLMMessage message = shadow->message.in(transaction);
  if (!message) throw VLMError(data_error::missing_message);
  // The snapshots are made here, while the transaction still holds the rows.
  return vlm_contact_results(VLMContactUtility::rank_message(message, rank_mode, transaction));
}
