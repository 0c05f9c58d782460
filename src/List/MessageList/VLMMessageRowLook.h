// What one row of the message list shows, read from its sort row in one store transaction: the
// texts and flags of the sort row's message and thread as the row cell fills itself from them.
// A look is a plain value, safe to keep on the main thread after the transaction has ended.
#pragma once

#include "Contacts/Avatars/VLMIconCellUtility.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Shadows/VLMShadowRef.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

struct VLMMessageRowLook {
  using Date = std::chrono::system_clock::time_point;

  VLMShadowRef<VLMThreadSort> sort;
  VLMShadowRef<VLMThread> thread;
  VLMShadowRef<VLMMessage> message;
  // The sort row's day ("yyyyMMdd" as a number; 0 without date).
  std::int32_t day = 0;
  // The sender as the row shows it (empty without sender address).
  std::string sender_text;
  std::optional<VLMIconSender> sender;
  std::optional<Date> date;
  std::optional<std::string> subject;
  std::optional<std::string> snippet;
  // The message is a local draft; the thread lies in a drafts folder, in the Unread folder.
  bool local_draft = false;
  bool thread_in_drafts = false;
  bool thread_in_unread = false;
  // The thread's messages that the selected folder shows.
  std::size_t folder_message_count = 0;
  std::int16_t attachment_count = 0;
  std::int16_t unread = 0;
  std::int16_t starred = 0;

  // A sort row with both a thread and a message.
  bool complete() const { return static_cast<bool>(thread) && static_cast<bool>(message); }

  // The look of `row` while `selected_folder` (a null handle: none) is the account manager's
  // folder. Read inside the row's transaction.
  static VLMMessageRowLook read(const VLMThreadSort& row, const VLMFolder& selected_folder);
  // The sender's text: empty without address; in the unified account the first name (when it
  // has a character other than white space) or else the display name, then " to " and the
  // account's display name; elsewhere the display name.
  static std::string sender_text_of(const VLMMessage& message, bool unified);
};
