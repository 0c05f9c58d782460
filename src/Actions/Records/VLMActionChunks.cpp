// The records of one account's share of a command: chunks of at most 10 items, each with the
// records that must run before its own, and the local effect of every record.
#include "Actions/Records/VLMActionCreateDataOperation.h"
#include "Actions/Records/VLMDraftRecipientUtility.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"
#include "Store/Accounts/VLMAccountUtility.h"
#include "Store/Actions/VLMActionMessageLabels.h"
#include "Store/Actions/VLMActionUtility.h"
#include "Store/Messages/VLMMessageUtility.h"
#include "Store/Threads/VLMSortThreadUtility.h"
#include "Store/Threads/VLMThreadUtility.h"

#include <algorithm>
#include <string>

using nova::data::Transaction;
using Share = VLMActionCreateDataOperation::VLMAccountFolderAction;

namespace {

// A share of 25 items gives chunks of 10, 10 and 5.
constexpr std::size_t chunk_size = 10;

// All or nothing: a single item of another kind empties the result. Callers rely on this to tell a
// list of threads from a list of messages by whether the answer is empty.
template <class Entity>
std::vector<Entity> all_as(const std::vector<VLMEntityHandle>& items) {
  std::vector<Entity> out;
  out.reserve(items.size());
  for (const VLMEntityHandle& item : items) {
    Entity entity = Entity::cast(item.object());
    if (!entity) return {};
    out.push_back(entity);
  }
  return out;
}

// The chunk's local drafts not yet on Gmail (of threads, their live messages).
std::vector<VLMLocalMessage> drafts_to_upload(const std::vector<VLMEntityHandle>& chunk) {
  if (std::vector<VLMThread> threads = all_as<VLMThread>(chunk); !threads.empty()) {
    return VLMThreadUtility::get_unsynced_local_drafts(threads);
  }
  return VLMMessageUtility::unsynced_local_drafts(all_as<VLMMessage>(chunk));
}

// The upload records of the chunk's drafts; a draft that cannot be queued is logged and skipped.
std::vector<VLMAction> create_draft_uploads(const Share& share, const std::vector<VLMEntityHandle>& chunk, Transaction& t) {
  std::vector<VLMAction> uploads;
  for (const VLMLocalMessage& draft : drafts_to_upload(chunk)) {
    // The try stands inside the loop so that one draft's VLMError costs only that draft's upload;
    // the other drafts and the command itself go on. Other exception types pass through.
    try {
      std::shared_ptr<VLMLocalMessageInfo> info = VLMLocalMessageInfo::make(draft);
      info->include_attachments = 1;
      info->delete_local = 1;
      uploads.push_back(
          VLMDraftRecipientUtility::create_draft_action(*info, vlm_action_type::update_draft, share.current_folder, t));
    } catch (const VLMError& error) {
      ::log_error("uploading only local message in a standard operation " + error.text());
    }
  }
  return uploads;
}

// The commands whose effect create_action_record applies to the threads at once, beyond what the
// pending record does.
bool is_flag_command(vlm_action_type type) {
  return type == vlm_action_type::mark_as_read || type == vlm_action_type::mark_as_unread ||
         type == vlm_action_type::mark_as_starred || type == vlm_action_type::mark_as_unstarred;
}

}  // namespace

// Walks the share in steps of chunk_size and appends each chunk's uploads, then its optional read
// record, then the command's own record. An empty share gives an empty list, which
// create_account_root turns into an error.
std::vector<VLMAction> VLMActionCreateDataOperation::create_chunked_actions(const Share& share, vlm_action_type type,
                                                                           bool skip_draft_uploads, Transaction& t) {
  std::vector<VLMAction> records;
  const std::vector<VLMEntityHandle>& items = share.threads_messages;
  for (std::size_t start = 0; start < items.size(); start += chunk_size) {
    // The copy keeps the account, current folder and folder lists; only the items are narrowed to
    // the chunk. The min stops the last chunk at the end of the list: with 23 items it starts at
    // 20 and ends at 23, not 30.
    Share chunk = share;
    chunk.threads_messages.assign(items.begin() + static_cast<std::ptrdiff_t>(start),
                                  items.begin() + static_cast<std::ptrdiff_t>(std::min(items.size(), start + chunk_size)));

    // The first record after the uploads reloads its items before it runs.
    bool needs_update = false;
    if (!skip_draft_uploads) {
      std::vector<VLMAction> uploads = create_draft_uploads(share, chunk.threads_messages, t);
      needs_update = !uploads.empty();
      records.insert(records.end(), uploads.begin(), uploads.end());
    }
    // Marks one record per chunk at most: the first call after uploads sets the mark and clears
    // the flag. If a read record precedes the command's own, the read record takes the mark and
    // the own record goes without.
    auto take_needs_update = [&needs_update](const VLMAction& record) {
      if (!needs_update) return;
      record.set_action_needs_update_before_running(1);
      needs_update = false;
    };

    if ((type == vlm_action_type::archive || type == vlm_action_type::trash) &&
        VLMThreadUtility::is_unread(chunk.threads_messages)) {
      // An account without an unread folder gets no read record, and the command goes on with its
      // own record alone.
      if (VLMFolder unread = VLMAccountUtility::folder_of_type(share.account, raw_value(folder_type::unread))) {
        // The read record takes the chunk's items but not the command's folder changes: it adds
        // nothing and removes only the unread folder.
        Share read = chunk;
        read.folder_add.clear();
        read.folder_remove = {unread};
        VLMAction record = create_action_record(vlm_action_type::mark_as_read, read, t);
        take_needs_update(record);
        records.push_back(record);
      }
    }

    // Made after the read record because create_action_record applies local effects at once, so
    // creation order is also the order in which the labels are captured and the effects applied.
    VLMAction own = create_action_record(type, chunk, t);
    take_needs_update(own);
    records.push_back(own);
  }
  return records;
}

VLMAction VLMActionCreateDataOperation::create_action_record(vlm_action_type type, const Share& share, Transaction& t) {
  VLMAction record = VLMActionUtility::create_action(type, t);
  record.set_action_account(share.account);
  record.set_action_current_folder(share.current_folder);
  record.set_action_is_undoable(1);
  record.set_action_is_redoable(1);
  record.set_action_is_retryable(1);

  const std::vector<VLMThread> threads = all_as<VLMThread>(share.threads_messages);
  // Messages are tried only when the items are not all threads, so at most one of the two lists is
  // filled. For a list of messages, the thread loops at the end do nothing.
  const std::vector<VLMMessage> messages = threads.empty() ? all_as<VLMMessage>(share.threads_messages)
                                                           : std::vector<VLMMessage>();
  if (!threads.empty()) {
    record.set_action_threads(threads);
  } else if (!messages.empty()) {
    record.set_action_messages(messages);
  } else {
    ::log_error("create_action missing threads_messages");
  }

  record.set_action_folders_add(share.folder_add);
  const VLMFolder current = share.current_folder;
  // Moving to the inbox takes the items out of the folder the command was given in, in place of
  // the share's own removals: from spam, it removes spam. In All Mail the current folder is not
  // removed and the share's list is used.
  if (type == vlm_action_type::move_to_inbox && current &&
      current.folderType() != raw_value(folder_type::all_mail)) {
    record.set_action_folders_remove({current});
  } else {
    record.set_action_folders_remove(share.folder_remove);
  }
  // The helper is given the record itself, so this comes after the items and both folder lists are
  // set.
  record.set_action_temp_remove_folder(VLMActionUtility::temp_remove_folder(record) ? 1 : 0);
  // What the messages hold now, before the local effects below change it.
  VLMActionMessageLabels::record(record);

  // Runs once the record holds its threads and folders, so that this record counts among the
  // pending ones that shape the threads' sort rows.
  for (const VLMThread& thread : threads) VLMSortThreadUtility::apply_pending_actions(thread);
  if (is_flag_command(type)) {
    const std::string text(vlm_action_type_text(type));
    for (const VLMThread& thread : threads) VLMSortThreadUtility::apply_flag_action(thread, text, t);
  }
  return record;
}
