// The read-only half of VLMThreadUtility: tests and collections over threads. Nothing here writes.
#include "Core/Logging/VLMLog.h"
#include "Store/Messages/VLMMessageUtility.h"
#include "Store/Threads/VLMAccountFolders.h"
#include "Store/Threads/VLMMessageOrder.h"
#include "Store/Threads/VLMThreadUtility.h"

#include <algorithm>

using vlm_threads::is_type;

// These four accessors each build their descriptor on the first call, which C++ guarantees to
// happen once even with several threads, and return a reference that stays valid until the program
// shuts down.
const VLMSortDescriptor& VLMThreadUtility::folder_type_ascending() {
  static const VLMSortDescriptor descriptor{"folderType", true};
  return descriptor;
}
const VLMSortDescriptor& VLMThreadUtility::path_ascending() {
  static const VLMSortDescriptor descriptor{"path", true};
  return descriptor;
}
const VLMSortDescriptor& VLMThreadUtility::date_descending() {
  static const VLMSortDescriptor descriptor{"date", false};
  return descriptor;
}
const VLMSortDescriptor& VLMThreadUtility::date_ascending() {
  static const VLMSortDescriptor descriptor{"date", true};
  return descriptor;
}

// Asks the thread's stored folder set, not its messages. update_thread_folders builds that set
// from deleted local drafts too, so a folder can be found here although no live message is in it.
bool VLMThreadUtility::thread_has_folder_type(const VLMThread& thread, folder_type type) {
  return vlm_threads::has_folder_of_type(thread.folders(), type);
}

// True as soon as one thread matches; an empty selection gives false, and so do the four wrappers
// below.
bool VLMThreadUtility::threads_have_folder_type(const std::vector<VLMThread>& threads, folder_type type) {
  return std::any_of(threads.begin(), threads.end(),
                     [type](const VLMThread& thread) { return thread_has_folder_type(thread, type); });
}

bool VLMThreadUtility::threads_in_inbox(const std::vector<VLMThread>& threads) {
  return threads_have_folder_type(threads, folder_type::inbox);
}
bool VLMThreadUtility::threads_in_starred(const std::vector<VLMThread>& threads) {
  return threads_have_folder_type(threads, folder_type::starred);
}
bool VLMThreadUtility::threads_in_unread(const std::vector<VLMThread>& threads) {
  return threads_have_folder_type(threads, folder_type::unread);
}
bool VLMThreadUtility::threads_in_drafts(const std::vector<VLMThread>& threads) {
  return threads_have_folder_type(threads, folder_type::draft);
}
// An empty selection gives true here, unlike threads_in_drafts.
bool VLMThreadUtility::threads_all_in_drafts(const std::vector<VLMThread>& threads) {
  return std::all_of(threads.begin(), threads.end(),
                     [](const VLMThread& thread) { return thread_has_folder_type(thread, folder_type::draft); });
}
// An empty selection gives true, but a thread with no live message makes the answer false,
// following thread_all_trash.
bool VLMThreadUtility::threads_all_trash(const std::vector<VLMThread>& threads) {
  return std::all_of(threads.begin(), threads.end(), [](const VLMThread& thread) { return thread_all_trash(thread); });
}
// Here a thread with no live message does not stand in the way, because thread_all_spam is true
// for it.
bool VLMThreadUtility::threads_all_spam(const std::vector<VLMThread>& threads) {
  return std::all_of(threads.begin(), threads.end(), [](const VLMThread& thread) { return thread_all_spam(thread); });
}

bool VLMThreadUtility::thread_has_local_draft(const VLMThread& thread, local_draft_filter filter) {
  for (const VLMMessage& message : get_messages(thread)) {
    // Messages that are not local drafts are passed over before the filter is looked at, so even
    // the any filter needs a live local draft.
    if (message.local_draft() != 1) continue;
    switch (filter) {
      case local_draft_filter::any:
        return true;
      case local_draft_filter::editing:
        if (message.local_editing_draft() == 1) return true;
        break;
      // Takes not_editing and also any number outside the enum that was cast to it.
      default:
        if (message.local_editing_draft() == 0) return true;
        break;
    }
  }
  return false;
}

bool VLMThreadUtility::threads_have_local_draft(const std::vector<VLMThread>& threads, local_draft_filter filter) {
  return std::any_of(threads.begin(), threads.end(),
                     [filter](const VLMThread& thread) { return thread_has_local_draft(thread, filter); });
}

namespace {

// Shared walk for the tests on message flags. It goes through get_messages, so deleted local
// drafts don't count, and stops at the first hit.
template <class Test>
bool any_live_message(const std::vector<VLMThread>& threads, Test test) {
  for (const VLMThread& thread : threads)
    for (const VLMMessage& message : VLMThreadUtility::get_messages(thread))
      if (test(message)) return true;
  return false;
}

}  // namespace

// Reads the messages' own trash flag rather than the folder set, so one trashed message in one
// thread is enough; threads_all_trash needs all of them.
bool VLMThreadUtility::threads_have_trash(const std::vector<VLMThread>& threads) {
  return any_live_message(threads, [](const VLMMessage& message) { return message.trash() == 1; });
}
bool VLMThreadUtility::threads_have_spam(const std::vector<VLMThread>& threads) {
  return any_live_message(threads, [](const VLMMessage& message) { return message.spam() == 1; });
}

bool VLMThreadUtility::is_unread(const std::vector<VLMEntityHandle>& items) {
  std::vector<VLMThread> threads;
  for (const VLMEntityHandle& item : items) {
    VLMThread thread = VLMThread::cast(item.object());
    // Stops at the first item that is not a thread, which leaves threads shorter than items and
    // sends the list on to the message pass.
    if (!thread) break;
    threads.push_back(thread);
  }
  // Equal sizes mean that each item was a thread. An empty list also lands here, 0 against 0, and
  // gets false from threads_in_unread.
  if (threads.size() == items.size()) return threads_in_unread(threads);

  bool any_unread = false;
  for (const VLMEntityHandle& item : items) {
    VLMMessage message = VLMMessage::cast(item.object());
    // A thread in a mixed list ends the pass with false, even after an unread message. That is why
    // the loop notes any_unread and goes on instead of returning at the first unread message.
    if (!message) return false;
    if (message.unread() == 1) any_unread = true;
  }
  return any_unread;
}

// The one place that applies the live-message rule for the queries, the flags and the sort rows. A
// null thread gives an empty list, and the order is the one thread.messages() delivers.
std::vector<VLMMessage> VLMThreadUtility::get_messages(const VLMThread& thread) {
  std::vector<VLMMessage> live;
  if (!thread) return live;
  for (const VLMMessage& message : thread.messages())
    if (message.local_deleted_draft() == 0) live.push_back(message);
  return live;
}

// sort_thread and write_all_mail depend on the ascending form: they take the last element as the
// newest message and the first as the oldest.
std::vector<VLMMessage> VLMThreadUtility::get_sorted_messages(const VLMThread& thread, bool ascending) {
  std::vector<VLMMessage> messages = get_messages(thread);
  vlm_threads::sort_by_date(messages, ascending);
  return messages;
}

// Keeps the threads in the order given and appends each one's live messages; nothing is sorted by
// date across threads, and a thread passed twice contributes twice.
std::vector<VLMMessage> VLMThreadUtility::get_threads_messages(const std::vector<VLMThread>& threads) {
  std::vector<VLMMessage> all;
  for (const VLMThread& thread : threads) {
    std::vector<VLMMessage> live = get_messages(thread);
    all.insert(all.end(), live.begin(), live.end());
  }
  return all;
}

std::vector<VLMLocalMessage> VLMThreadUtility::get_unsynced_local_drafts(const std::vector<VLMThread>& threads) {
  std::vector<VLMLocalMessage> drafts;
  for (const VLMThread& thread : threads) {
    // Only live messages are handed over, so deleted local drafts are left out before
    // VLMMessageUtility makes its choice.
    std::vector<VLMLocalMessage> some = VLMMessageUtility::unsynced_local_drafts(get_messages(thread));
    drafts.insert(drafts.end(), some.begin(), some.end());
  }
  return drafts;
}

// seen is both read and extended: folders already in it are dropped, new ones are added. Passing
// the same set to several calls therefore removes repeats across them; after a call with inbox and
// starred, a call with starred and trash returns only trash.
std::vector<VLMFolder> VLMThreadUtility::unique_folders(const std::vector<VLMFolder>& folders,
                                                        std::set<nova::data::ObjectId>& seen) {
  std::vector<VLMFolder> fresh;
  for (const VLMFolder& folder : folders)
    if (seen.insert(folder.object_id()).second) fresh.push_back(folder);
  return fresh;
}

std::vector<VLMFolder> VLMThreadUtility::get_threads_folders(const std::vector<VLMThread>& threads) {
  std::vector<VLMFolder> all;
  for (const VLMThread& thread : threads) {
    std::vector<VLMFolder> folders = thread.folders();
    all.insert(all.end(), folders.begin(), folders.end());
  }
  // Starts empty, so only repeats within this selection are dropped and the first occurrence keeps
  // its place.
  std::set<nova::data::ObjectId> seen;
  return unique_folders(all, seen);
}

std::vector<VLMFolder> VLMThreadUtility::get_sorted_folders(const VLMThread& thread) {
  std::vector<VLMFolder> folders = thread.folders();
  // Orders by folder type, then by path within a type. A missing path compares as empty text and
  // so comes before named ones of its type; folders equal in both keep their order because the
  // sort is stable.
  std::stable_sort(folders.begin(), folders.end(), [](const VLMFolder& a, const VLMFolder& b) {
    if (a.folderType() != b.folderType()) return a.folderType() < b.folderType();
    return a.path().value_or("") < b.path().value_or("");
  });
  return folders;
}

bool VLMThreadUtility::message_fits_folder(const VLMMessage& message, bool drafts_folder) {
  // A message without folders fits neither kind of folder, so it is logged and refused before the
  // draft test.
  if (message.folders_count() == 0) {
    log_warn("missing folders " + VLMMessageUtility::debug_description(message));
    return false;
  }
  // True when both sides agree: a draft with the drafts folder, or another message with a
  // different folder. The two mixed cases give false.
  return VLMMessageUtility::is_in_folder_type(message, folder_type::draft) == drafts_folder;
}

// The folder only decides between drafts and non-drafts; membership in that very folder is not
// tested, so messages of the thread filed elsewhere are returned too.
std::vector<VLMMessage> VLMThreadUtility::get_folder_messages(const VLMThread& thread, const VLMFolder& folder) {
  const bool drafts_folder = is_type(folder, folder_type::draft);
  std::vector<VLMMessage> sorted = get_sorted_messages(thread, true);
  std::vector<VLMMessage> fitting;
  for (const VLMMessage& message : sorted)
    if (message_fits_folder(message, drafts_folder)) fitting.push_back(message);
  // Keeps a thread with live messages from coming back empty. For example, a thread made up of two
  // drafts and asked for with the inbox has nothing fitting, so both drafts are returned.
  if (!sorted.empty() && fitting.empty()) return sorted;
  return fitting;
}

std::vector<VLMAttachment> VLMThreadUtility::get_attachments(const VLMThread& thread, int external_filter,
                                                             int downloaded_filter) {
  std::vector<VLMAttachment> all;
  // Attachments follow the order of the live messages; both filter values are passed on unchanged
  // to VLMMessageUtility.
  for (const VLMMessage& message : get_messages(thread)) {
    std::vector<VLMAttachment> some = VLMMessageUtility::filter_attachments(message, external_filter, downloaded_filter);
    all.insert(all.end(), some.begin(), some.end());
  }
  return all;
}

VLMThreadSort VLMThreadUtility::get_thread_sort(const VLMThread& thread, const VLMFolder& folder) {
  if (!thread || !thread.account() || !folder) return {};
  VLMFolder wanted = folder;
  const VLMAccount folder_account = folder.account();
  if (!folder_account) return {};
  // A folder of the unified account is swapped for the folder of the same type in the thread's own
  // account, as the sort rows refer to that one. If the account has no such folder, there is no
  // row to find.
  if (folder_account.accountType() == raw_value(account_type::all)) {
    const auto type = static_cast<folder_type>(folder.folderType());
    wanted = vlm_threads::account_folder_of_type(thread.account(), type);
    if (!wanted) return {};
  }
  const std::string zguid = wanted.zguid();
  // An empty zguid identifies nothing, so it is refused here and again for each row; otherwise two
  // folders without one would match each other.
  if (zguid.empty()) return {};
  for (const VLMThreadSort& row : thread.sort_threads()) {
    const VLMFolder row_folder = row.folder();
    if (row_folder && !row_folder.zguid().empty() && row_folder.zguid() == zguid) return row;
  }
  return {};
}

VLMMessage VLMThreadUtility::get_last_message(const VLMThread& thread, const VLMFolder& folder) {
  if (!thread) return {};
  if (folder) {
    const VLMThreadSort row = get_thread_sort(thread, folder);
    // With a folder given there is no fallback: if the thread has no row for it, the result is a
    // null message, not the newest message of the whole thread.
    return row ? row.message() : VLMMessage{};
  }
  // Descending order puts the newest message first; a thread with no live message gives a null
  // handle.
  std::vector<VLMMessage> newest_first = get_sorted_messages(thread, false);
  return newest_first.empty() ? VLMMessage{} : newest_first.front();
}
