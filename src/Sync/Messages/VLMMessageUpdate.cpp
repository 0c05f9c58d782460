// A stored message (a local draft) takes its Gmail copy's identifiers and headers.
#include "Core/Utilities/VLMHexNumber.h"
#include "Formats/Text/VLMCharacterReferences.h"
#include "Sync/Messages/VLMMessageUtility.h"

namespace VLMMessageUtility {

void update_message(const VLMMessage& message, const VLMGmailMessage& gmail_message, nova::data::Transaction& transaction) {
  message.set_messageType(1);
  if (gmail_message.id) {
    message.set_gmailMessageId(gmail_message.id);
    // The numeric id follows the text: the list comparison takes ranges of it, and a stale one
    // could place the draft outside Drafts' range.
    message.set_gmailId(hex_uint64(gmail_message.id));
  }
  if (gmail_message.thread_id) {
    message.set_gmailThreadId(gmail_message.thread_id);
    message.set_threadId(hex_uint64(gmail_message.thread_id));
    if (const VLMThread thread = message.thread()) {
      thread.set_gmailThreadId(message.gmailThreadId());
      thread.set_threadId(message.threadId());
    }
  }
  if (gmail_message.snippet) message.set_snippet(vlm_unescape_character_references(*gmail_message.snippet));
  if (gmail_message.size_estimate) message.set_size(*gmail_message.size_estimate);
  if (gmail_message.history_id) message.set_historyId(*gmail_message.history_id);
  touch_draft_sort(message);
  parse_headers(message, gmail_message, transaction);
}

}  // namespace VLMMessageUtility
