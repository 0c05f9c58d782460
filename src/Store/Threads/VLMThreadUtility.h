// Static operations that keep a thread's folders and flags in step with its messages, and the
// read-only questions asked of one thread or a selection of threads. Everything here reads and
// writes entities, so it runs only inside a store transaction owned by the caller.
//
// Live messages are the messages of a thread whose `local_deleted_draft` is 0: the flags, the sort
// rows and the queries count only them; the thread's folder set counts every message.
#pragma once

#include "Store/Entities/VLMEntities.h"
#include "Store/Enums/VLMStoredEnums.h"

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

// A key and a direction, shared by the thread queries and by fetch requests that sort the same way.
struct VLMSortDescriptor {
  std::string key;
  bool ascending = true;
};

// Which live local drafts a local-draft test looks for: any (0), still being edited (1), or not
// being edited (2; every other value acts as 2).
enum class local_draft_filter : int { any = 0, editing = 1, not_editing = 2 };

class VLMThreadUtility {
 public:
  VLMThreadUtility() = delete;

  // --- Bookkeeping (writes) ---

  // The account's thread with that Gmail thread id, or a null handle (also for no id).
  static VLMThread fetch_thread(const VLMAccount& account, const std::optional<std::string>& gmail_thread_id,
                                nova::data::Transaction& transaction);
  // Links the message to its thread: the one it has, else the account's thread of its Gmail
  // thread id, else a new one (with that id, or "LOCAL_GMAIL_THREAD_ID_" and a new UUID, and the
  // message's dates). An existing thread's dates move forward to the message's, unless it is a
  // local draft. Then the thread's folders, flags (when the folders changed) and sort rows.
  // Gives the thread and whether it was made now.
  static std::pair<VLMThread, bool> add_message_to_thread(const VLMAccount& account, const VLMMessage& message,
                                                          nova::data::Transaction& transaction);

  // Rebuilds the thread's folder set from the folders of all its messages (deleted local drafts
  // included). True when the set changed; then `updateDate` is set to now.
  static bool update_thread_folders(const VLMThread& thread);
  // Sets is_thread_spam, is_thread_trash, all_is_local_draft and has_local_draft from the live messages.
  static void update_thread_flags(const VLMThread& thread);
  // The thread refresh every change of a message's folders or flags ends with: folders, flags
  // when the folder set changed, then the sort rows.
  static void refresh_thread(const VLMThread& thread, nova::data::Transaction& transaction);

  static bool thread_all_spam(const VLMThread& thread);
  static bool thread_all_trash(const VLMThread& thread);
  static bool threads_all_local_drafts(const std::vector<VLMThread>& threads);

  // --- Shared sort descriptors (made once, never changed) ---
  static const VLMSortDescriptor& folder_type_ascending();
  static const VLMSortDescriptor& path_ascending();
  static const VLMSortDescriptor& date_descending();
  static const VLMSortDescriptor& date_ascending();

  // --- Tests on threads ---
  static bool thread_has_folder_type(const VLMThread& thread, folder_type type);
  static bool threads_have_folder_type(const std::vector<VLMThread>& threads, folder_type type);
  static bool threads_in_inbox(const std::vector<VLMThread>& threads);
  static bool threads_in_starred(const std::vector<VLMThread>& threads);
  static bool threads_in_unread(const std::vector<VLMThread>& threads);
  static bool threads_in_drafts(const std::vector<VLMThread>& threads);
  static bool threads_all_in_drafts(const std::vector<VLMThread>& threads);
  static bool threads_all_trash(const std::vector<VLMThread>& threads);
  static bool threads_all_spam(const std::vector<VLMThread>& threads);
  static bool thread_has_local_draft(const VLMThread& thread, local_draft_filter filter);
  static bool threads_have_local_draft(const std::vector<VLMThread>& threads, local_draft_filter filter);
  // Whether a live message of one of the threads is in the trash, or is spam (its own flag).
  static bool threads_have_trash(const std::vector<VLMThread>& threads);
  static bool threads_have_spam(const std::vector<VLMThread>& threads);
  // Threads only (an empty list included): threads_in_unread; messages only: one is unread;
  // a mixed list: false.
  static bool is_unread(const std::vector<VLMEntityHandle>& items);

  // --- Collections ---
  static std::vector<VLMMessage> get_messages(const VLMThread& thread);
  static std::vector<VLMMessage> get_sorted_messages(const VLMThread& thread, bool ascending);
  static std::vector<VLMMessage> get_threads_messages(const std::vector<VLMThread>& threads);
  static std::vector<VLMLocalMessage> get_unsynced_local_drafts(const std::vector<VLMThread>& threads);
  static std::vector<VLMFolder> get_threads_folders(const std::vector<VLMThread>& threads);
  static std::vector<VLMFolder> unique_folders(const std::vector<VLMFolder>& folders,
                                               std::set<nova::data::ObjectId>& seen);
  static std::vector<VLMFolder> get_sorted_folders(const VLMThread& thread);
  // The live messages, oldest first, that the folder shows: drafts in the drafts folder, all but
  // drafts elsewhere; all of them when none fits.
  static std::vector<VLMMessage> get_folder_messages(const VLMThread& thread, const VLMFolder& folder);
  static bool message_fits_folder(const VLMMessage& message, bool drafts_folder);
  static std::vector<VLMAttachment> get_attachments(const VLMThread& thread, int external_filter,
                                                    int downloaded_filter);
  // The thread's sort row for the folder (a unified-account folder stands for the thread's own
  // account's folder of the same type), or a null handle.
  static VLMThreadSort get_thread_sort(const VLMThread& thread, const VLMFolder& folder);
  // The newest live message of the thread in the folder as its sort row keeps it, or with no
  // folder the newest live message of the thread.
  static VLMMessage get_last_message(const VLMThread& thread, const VLMFolder& folder);
};
