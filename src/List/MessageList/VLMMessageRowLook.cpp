/*
 * Copies what a list row shows out of live store handles into a plain look. The read takes the
 * sort row's thread and message, decides from the selected folder's account whether the list is
 * unified, and builds the sender text to match. A row that lacks its thread or message yields a
 * partly filled look.
 */
#include "List/MessageList/VLMMessageRowLook.h"

#include "Core/Utilities/VLMLocalized.h"
#include "Formats/Addresses/VLMAddressUtility.h"
#include "Store/Accounts/VLMAccountUtility.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Threads/VLMThreadUtility.h"

namespace {

constexpr const char* row_look_white_space = " \t\r\n\v\f";

bool row_look_has_visible_text(const std::optional<std::string>& text) {
  return text && text->find_first_not_of(row_look_white_space) != std::string::npos;
}

std::string row_look_trimmed(const std::string& text) {
  // For "  Bob " the first visible character is at 2 and the last at 4, so the length is 4 - 2 + 1
  // = 3. Text of white space alone must return early, because there is no valid start for substr.
  const auto first = text.find_first_not_of(row_look_white_space);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(row_look_white_space) - first + 1);
}

}  // namespace

std::string VLMMessageRowLook::sender_text_of(const VLMMessage& message, bool unified) {
  VLMAddress from = message.from();
  if (!from) return {};
  if (!unified) return VLMAddressUtility::display_name(from);
  const auto first = from.firstName();
  std::string text = row_look_has_visible_text(first) ? *first : VLMAddressUtility::display_name(from);
  text += " " + vlm_localized("to") + " ";
  // The account's name is shown trimmed (its mail when the name is blank).
  text += row_look_trimmed(VLMAccountUtility::display_name(message.account()).value_or(""));
  return text;
}

VLMMessageRowLook VLMMessageRowLook::read(const VLMThreadSort& row, const VLMFolder& selected_folder) {
  VLMMessageRowLook look;
  if (!row) return look;
  look.sort = VLMShadowRef<VLMThreadSort>(row);
  look.day = row.day();
  VLMThread thread = row.thread();
  VLMMessage message = row.message();
  if (thread) look.thread = VLMShadowRef<VLMThread>(thread);
  if (message) look.message = VLMShadowRef<VLMMessage>(message);
  // The day and the references found so far are kept, the other fields stay at their defaults, and
  // complete() returns false.
  if (!thread || !message) return look;

  // Without a selected folder the owner is a null handle, so the sender takes the plain,
  // non-unified form.
  VLMAccount owner = selected_folder ? selected_folder.account() : VLMAccount();
  const bool unified = owner && owner.accountType() == static_cast<std::int16_t>(account_type::all);
  look.sender_text = sender_text_of(message, unified);
  look.sender = VLMIconCellUtility::sender_of(message);
  look.date = message.date();
  look.subject = message.subject();
  look.snippet = message.snippet();
  look.local_draft = static_cast<bool>(VLMLocalMessage::cast(message.object()));
  look.thread_in_drafts = VLMThreadUtility::threads_in_drafts({thread});
  look.thread_in_unread = VLMThreadUtility::threads_in_unread({thread});
  look.folder_message_count = selected_folder ? VLMThreadUtility::get_folder_messages(thread, selected_folder).size() : 0;
  look.attachment_count = message.attachmentExternalCount();
  look.unread = message.unread();
  look.starred = message.starred();
  return look;
}
