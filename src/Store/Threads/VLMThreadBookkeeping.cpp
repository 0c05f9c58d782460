// The writing half of VLMThreadUtility: the thread's folder set and summary flags.
#include "Platform/Data/Uuid.h"
#include "Store/Threads/VLMSortThreadUtility.h"
#include "Store/Threads/VLMThreadUtility.h"

#include <cctype>
#include <set>

using nova::data::Key;
using nova::data::ObjectId;

namespace {

// "LOCAL_GMAIL_THREAD_ID_" and a new UUID in capitals: the thread of a message Gmail has not
// given a thread.
std::string local_thread_id() {
  std::string uuid = nova::data::uuid_text(nova::data::new_uuid());
  // toupper is defined only for values that fit an unsigned char (and EOF), hence the cast before
  // the call and the cast back after it.
  for (char& c : uuid) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return "LOCAL_GMAIL_THREAD_ID_" + uuid;
}

// Both dates must be present and the candidate strictly later. An absent or equal date therefore
// leaves the thread's date as it is.
bool later(const std::optional<nova::data::Date>& candidate, const std::optional<nova::data::Date>& current) {
  return candidate && current && *candidate > *current;
}

}  // namespace

VLMThread VLMThreadUtility::fetch_thread(const VLMAccount& account, const std::optional<std::string>& gmail_thread_id,
                                         nova::data::Transaction& transaction) {
  if (!gmail_thread_id) return {};
  // The account is part of the condition, so a thread with the same Gmail id in another account is
  // not picked up.
  return VLMThread::fetch_one(transaction,
                              VLMThread::request().where(Key("account") == account.object() &&
                                                         Key("gmailThreadId") == *gmail_thread_id));
}

std::pair<VLMThread, bool> VLMThreadUtility::add_message_to_thread(const VLMAccount& account, const VLMMessage& message,
                                                                   nova::data::Transaction& transaction) {
  VLMThread thread = message.thread();
  // Without a Gmail thread id this gives a null handle, so an unlinked message of that kind gets a
  // new thread of its own.
  if (!thread) thread = fetch_thread(account, message.gmailThreadId(), transaction);
  const bool created = !thread;
  if (created) {
    thread = VLMThread::create(transaction);
    if (auto gmail_thread_id = message.gmailThreadId()) {
      thread.set_gmailThreadId(gmail_thread_id);
      // threadId is copied only along with a Gmail id; a thread with a local id is created without
      // one.
      thread.set_threadId(message.threadId());
    } else {
      thread.set_gmailThreadId(local_thread_id());
    }
    thread.set_account(account);
    thread.set_date(message.date());
    thread.set_internal_date(message.internal_date());
    message.set_thread(thread);
  } else {
    // The link must be in place before update_thread_folders and sort_thread run, as both work
    // from the messages of the thread.
    message.set_thread(thread);
    // Local drafts don't move an existing thread's dates. For other messages the two dates are
    // judged separately, so one can advance while the other stays.
    if (message.local_draft() == 0) {
      if (later(message.date(), thread.date())) thread.set_date(message.date());
      if (later(message.internal_date(), thread.internal_date())) thread.set_internal_date(message.internal_date());
    }
  }
  if (update_thread_folders(thread)) update_thread_flags(thread);
  // Runs even when the folder set is unchanged: a newer message in the same folders still has to
  // become the newest one of their rows.
  VLMSortThreadUtility::sort_thread(thread, transaction);
  return {thread, created};
}

bool VLMThreadUtility::update_thread_folders(const VLMThread& thread) {
  const std::vector<VLMMessage> messages = thread.messages();
  // A thread without messages keeps the folder set it has, and the caller sees no change.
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
  // Compares ids as sets, so order and repeats don't matter. Two messages, one in the inbox and
  // one in inbox and starred, want {inbox, starred}; a thread that already has these two is not
  // written and keeps its updateDate.
  if (current == wanted) return false;

  thread.set_folders(folders);
  thread.set_updateDate(thread.object().transaction().now());
  return true;
}

// A thread with no live message counts as all spam, since no message speaks against it;
// thread_all_trash answers false in that case.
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

// True for an empty selection, and threads without live messages don't make it false.
bool VLMThreadUtility::threads_all_local_drafts(const std::vector<VLMThread>& threads) {
  for (const VLMThread& thread : threads)
    for (const VLMMessage& message : get_messages(thread))
      if (message.local_draft() == 0) return false;
  return true;
}

void VLMThreadUtility::update_thread_flags(const VLMThread& thread) {
  // thread_all_spam, thread_all_trash and threads_all_local_drafts of the thread, and whether
  // one live message is a local draft, from one read of the live messages.
  const std::vector<VLMMessage> live = get_messages(thread);
  // The starting values are the answers for a thread with no live message, matching the three
  // separate tests: spam and drafts true, trash false. Change them together with those methods.
  bool all_spam = true, all_trash = !live.empty(), all_drafts = true, has_draft = false;
  for (const VLMMessage& message : live) {
    if (message.spam() == 0) all_spam = false;
    if (message.trash() == 0) all_trash = false;
    const auto local_draft = message.local_draft();
    // Two separate tests, so one draft among ordinary messages gives all_drafts false and
    // has_draft true.
    if (local_draft == 0) all_drafts = false;
    if (local_draft == 1) has_draft = true;
  }
  thread.set_is_thread_spam(all_spam ? 1 : 0);
  thread.set_is_thread_trash(all_trash ? 1 : 0);
  thread.set_all_is_local_draft(all_drafts ? 1 : 0);
  thread.set_has_local_draft(has_draft ? 1 : 0);
}

void VLMThreadUtility::refresh_thread(const VLMThread& thread, nova::data::Transaction& transaction) {
  if (!thread) return;
  // Folders come first because their result decides whether the flags are worked out again; the
  // sort rows are rebuilt in either case. This is the same order as at the end of
  // add_message_to_thread.
  if (update_thread_folders(thread)) update_thread_flags(thread);
  VLMSortThreadUtility::sort_thread(thread, transaction);
}
