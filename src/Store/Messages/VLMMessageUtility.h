// Static helpers on one stored message: folder tests, flags derived from folders, deletion with
// the thread refresh, and the line by which log lines name a message. Run inside the caller's
// store transaction.
#pragma once

#include "Store/Entities/VLMEntities.h"
#include "Store/Enums/VLMStoredEnums.h"

#include <string>
#include <vector>

class VLMMessageUtility {
 public:
  VLMMessageUtility() = delete;

  static bool is_in_folder_type(const VLMMessage& message, folder_type type);
  // Local-draft flag, the first 30 characters of the subject, folder names and internal date.
  static std::string debug_description(const VLMMessage& message);
  // The local drafts among the messages not yet stored on the server, in list order.
  static std::vector<VLMLocalMessage> unsynced_local_drafts(const std::vector<VLMMessage>& messages);
  // external / downloaded filter: 0 keeps all, 1 only those with the flag 1, 2 only those with 0.
  static std::vector<VLMAttachment> filter_attachments(const VLMMessage& message, int external_filter,
                                                       int downloaded_filter);
  // Recomputes unread, sent, starred, flagged, spam and trash from the folders and refreshes the
  // thread when a flag changed, the message has no folder, or `force`. True when a flag changed
  // or the message has no folder.
  static bool flags_from_folders(const VLMMessage& message, bool force, nova::data::Transaction& transaction);
  // Clears the message from the sort rows that name it, before it is deleted.
  static void detach_sort_rows(const VLMMessage& message);
  // Marks a local draft deleted; with only_mark false also deletes the message, its thread when
  // left empty, addresses no other message uses and its Message-ID record.
  static void delete_message(const VLMMessage& message, bool only_mark, nova::data::Transaction& transaction);
};
