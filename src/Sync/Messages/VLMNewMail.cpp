// The new-mail test of a message just built.
#include "Formats/Addresses/VLMAddressUtility.h"
#include "Sync/Messages/VLMMessageUtility.h"
#include "Sync/Messages/VLMNewMailSink.h"

namespace VLMMessageUtility {

void notify_if_new(const VLMMessage& message) {
  const VLMAccount account = message.account();
  if (!account || !is_in_folder_type(message, folder_type::unread)) return;
  const VLMFolder inbox = folder_of_type(message, folder_type::inbox);
  if (!inbox) return;
  const nova::data::Date newest = inbox.max_message_date().value_or(nova::data::Date{});
  const std::optional<nova::data::Date> internal = message.internal_date();
  if (!internal || *internal <= newest) return;

  VLMNewMailNotice notice;
  notice.has_account = true;
  notice.push_state = from_raw<push_condition>(account.pushState()).value_or(push_condition::p_none);
  notice.account_mail = account.mail().value_or("");
  if (const VLMAddress from = message.from()) {
    notice.has_sender = true;
    notice.sender = VLMAddressUtility::display_name(from, false);
  }
  notice.subject = message.subject().value_or("");
  notice.snippet = message.snippet().value_or("");
  notice.message_zguid = message.zguid();
  notice.gmail_message_id = message.gmailMessageId().value_or("");
  // Only a message that reaches the store is announced.
  message.object().transaction().after_commit([notice = std::move(notice)] { VLMNewMailSink::post(notice); });
}

}  // namespace VLMMessageUtility
