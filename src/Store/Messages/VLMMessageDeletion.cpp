// Deleting a stored message with the records only it kept alive.
#include "Store/Messages/VLMMessageUtility.h"

#include "Store/Threads/VLMThreadUtility.h"

#include <set>

namespace VLMMessageUtility {

void unlink_sort_rows(const VLMMessage& message) {
  for (const VLMThreadSort& row : message.sort_message_threads()) {
    row.set_message(VLMMessage{});
    row.set_date(std::nullopt);
  }
  for (const VLMThreadSort& row : message.inverse_sort_message_threads()) {
    row.set_inverse_message(VLMMessage{});
    row.set_inverse_date(std::nullopt);
  }
}

void delete_message(const VLMMessage& message, nova::data::Transaction& transaction) {
  // The records left orphaned, each once, deleted together at the end; the message last.
  std::vector<nova::data::Object> doomed;
  std::set<nova::data::ObjectId> listed;
  auto list = [&](const VLMEntityHandle& record) {
    if (listed.insert(record.object_id()).second) doomed.push_back(record.object());
  };

  message.set_folders({});

  if (const VLMThread thread = message.thread()) {
    message.set_thread(VLMThread{});
    unlink_sort_rows(message);
    VLMThreadUtility::refresh_thread(thread, transaction);
    if (thread.messages_count() == 0) {
      list(thread);
    } else {
      // The thread upkeep recomputes flags only when the folder set changed; a message that
      // leaves can change them without that (the thread's last local draft, its only spam).
      VLMThreadUtility::update_thread_flags(thread);
    }
  }

  if (const VLMAddress from = message.from()) {
    message.set_from(VLMAddress{});
    if (address_orphaned(from)) list(from);
  }
  auto unlink_addresses = [&](std::vector<VLMAddress> addresses, auto remove) {
    for (const VLMAddress& address : addresses) {
      remove(address);
      if (address_orphaned(address)) list(address);
    }
  };
  unlink_addresses(message.to(), [&](const VLMAddress& a) { message.remove_from_to(a); });
  unlink_addresses(message.cc(), [&](const VLMAddress& a) { message.remove_from_cc(a); });
  unlink_addresses(message.bcc(), [&](const VLMAddress& a) { message.remove_from_bcc(a); });
  unlink_addresses(message.replyTo(), [&](const VLMAddress& a) { message.remove_from_replyTo(a); });

  // Cleared before the message goes: the store would otherwise cascade to its own id record,
  // which other messages may still refer to.
  if (const VLMMessageId own = message.messageId()) {
    message.set_messageId(VLMMessageId{});
    if (message_id_orphaned(own)) list(own);
  }
  for (const VLMMessageId& record : message.references()) {
    message.remove_from_references(record);
    if (message_id_orphaned(record)) list(record);
  }
  for (const VLMMessageId& record : message.inReplyTo()) {
    message.remove_from_inReplyTo(record);
    if (message_id_orphaned(record)) list(record);
  }

  list(message);
  for (const nova::data::Object& object : doomed) transaction.delete_object(object);
}

}  // namespace VLMMessageUtility
