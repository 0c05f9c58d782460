// The writing half of VLMThreadUtility: the thread's folder set and summary flags.
#include "Store/Threads/VLMSortThreadUtility.h"
#include "Store/Threads/VLMThreadUtility.h"

#include <set>

using nova::data::ObjectId;

bool VLMThreadUtility::update_thread_folders(const VLMThread& thread) {
  const std::vector<VLMMessage> messages = thread.messages();
  if (messages.empty()) return false;

  // Every message counts here, deleted local drafts included: they stay in their folders on the
  // server until purged.
  std::vector<VLMFolder> folders;
  std::set<ObjectId> wanted;
  for (const VLMMessage& message : messages)
    for (const VLMFolder& folder : message.folders())
      if (wanted.insert(folder.object_id()).second) folders.push_back(folder);

  std::set<ObjectId> current;
  for (const VLMFolder& folder : thread.folders()) current.insert(folder.object_id());
  if (current == wanted) return false;

  thread.set_folders(folders);
  thread.set_updateDate(thread.object().transaction().now());
  return true;
}

bool VLMThreadUtility::thread_all_spam(const VLMThread& thread) {
  for (const VLMMessage& message : get_messages(thread))
    if (message.spam() == 0) return false;
  return true;
}

bool VLMThreadUtility::thread_all_trash(const VLMThread& thread) {
  const std::vector<VLMMessage> live = get_messages(thread);
  if (live.empty()) return false;
  for (const VLMMessage& message : live)
    if (message.trash() == 0) return false;
  return true;
}

bool VLMThreadUtility::threads_all_local_drafts(const std::vector<VLMThread>& threads) {
  for (const VLMThread& thread : threads)
    for (const VLMMessage& message : get_messages(thread))
      if (message.local_draft() == 0) return false;
  return true;
}

void VLMThreadUtility::update_thread_flags(const VLMThread& thread) {
  thread.set_is_thread_spam(thread_all_spam(thread) ? 1 : 0);
  thread.set_is_thread_trash(thread_all_trash(thread) ? 1 : 0);
  thread.set_all_is_local_draft(threads_all_local_drafts({thread}) ? 1 : 0);
  bool has_draft = false;
  for (const VLMMessage& message : get_messages(thread))
    if (message.local_draft() == 1) has_draft = true;
  thread.set_has_local_draft(has_draft ? 1 : 0);
}

void VLMThreadUtility::refresh_thread(const VLMThread& thread, nova::data::Transaction& transaction) {
  if (!thread) return;
  if (update_thread_folders(thread)) update_thread_flags(thread);
  VLMSortThreadUtility::sort_thread(thread, transaction);
}
