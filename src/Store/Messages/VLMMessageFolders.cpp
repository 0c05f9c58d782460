// A stored message's flags follow its folders; a message leaves one folder; local drafts are
// marked deleted.
#include "Store/Messages/VLMMessageUtility.h"

#include "Store/Threads/VLMThreadUtility.h"

namespace VLMMessageUtility {

bool flags_from_folders(const VLMMessage& message, bool force, nova::data::Transaction& transaction) {
  bool unread = false, sent = false, starred = false, spam = false, trash = false;
  const std::vector<VLMFolder> folders = message.folders();
  for (const VLMFolder& folder : folders) {
    switch (static_cast<folder_type>(folder.folderType())) {
      case folder_type::unread: unread = true; break;
      case folder_type::sent: sent = true; break;
      case folder_type::starred: starred = true; break;
      case folder_type::spam: spam = true; break;
      case folder_type::trash: trash = true; break;
      default: break;
    }
  }
  bool changed = false;
  auto update = [&changed](std::int16_t current, bool wanted, auto setter) {
    const std::int16_t value = wanted ? 1 : 0;
    if (current != value) {
      setter(value);
      changed = true;
    }
  };
  update(message.unread(), unread, [&](std::int16_t v) { message.set_unread(v); });
  update(message.sent(), sent, [&](std::int16_t v) { message.set_sent(v); });
  update(message.starred(), starred, [&](std::int16_t v) { message.set_starred(v); });
  update(message.flagged(), starred, [&](std::int16_t v) { message.set_flagged(v); });
  update(message.spam(), spam, [&](std::int16_t v) { message.set_spam(v); });
  update(message.trash(), trash, [&](std::int16_t v) { message.set_trash(v); });

  const bool no_folders = folders.empty();
  if ((changed || no_folders || force) && message.thread())
    VLMThreadUtility::refresh_thread(message.thread(), transaction);
  return changed || no_folders;
}

void mark_local_draft_deleted(const VLMLocalMessage& draft, nova::data::Transaction&) {
  draft.set_local_deleted_draft(1);
  draft.set_draft_is_online(0);
  if (VLMThread thread = draft.thread()) VLMThreadUtility::update_thread_flags(thread);
}

bool remove_from_folder(const VLMMessage& message, const VLMFolder& folder, nova::data::Transaction& transaction) {
  message.remove_from_folders(folder);
  const VLMLocalMessage draft = VLMLocalMessage::cast(message.object());
  if (draft && folder.folderType() == raw_value(folder_type::draft)) {
    mark_local_draft_deleted(draft, transaction);
    flags_from_folders(message, true, transaction);
  } else {
    flags_from_folders(message, true, transaction);
    if (message.folders_count() > 0) return false;
  }
  if (draft) {
    mark_local_draft_deleted(draft, transaction);
    VLMThreadUtility::refresh_thread(message.thread(), transaction);
  }
  return true;
}

void touch_draft_sort(const VLMMessage& message) {
  for (const VLMThreadSort& row : message.sort_message_threads()) {
    const VLMFolder folder = row.folder();
    if (folder && folder.folderType() == raw_value(folder_type::draft)) {
      row.set_trigger_date(row.object().transaction().now());
      return;
    }
  }
}

}  // namespace VLMMessageUtility
