/*
 * Checks what a thread stores about its messages: its folder set, its spam, trash and draft flags,
 * and its dates. update_thread_folders tells whether the set changed, and refresh_thread leaves
 * the flags alone when it did not. add_message_to_thread is the way in for a new message: it finds
 * or makes the thread, attaches the message and moves the thread's dates. The tests build messages
 * first, then call the utility, then read the stored values, because those do not follow the
 * messages by themselves.
 */
#include "ThreadFixture.h"

namespace {

class ThreadBookkeepingTest : public VLMStoreFixture {};

// The deleted draft is the only message in the drafts folder, so a count of 2 shows that its
// folder still belongs to the set. The flags differ here: they skip deleted drafts.
TEST_F(ThreadBookkeepingTest, FolderSetIsTheUnionOfAllMessagesIncludingDeletedDrafts) {
  stack->perform_sync([&](Transaction& t) {
    Mailbox box = Mailbox::make(t);
    VLMThread thread = box.thread(t);
    box.message(t, thread, 100, {box[folder_type::inbox]});
    VLMMessage draft = box.message(t, thread, 200, {box[folder_type::draft]}, true);
    draft.set_local_deleted_draft(1);

    EXPECT_TRUE(VLMThreadUtility::update_thread_folders(thread));
    EXPECT_EQ(thread.folders_count(), 2u);
    EXPECT_EQ(thread.updateDate(), t.now());

    // Same set again: no change, updateDate stays.
    const auto stamped = thread.updateDate();
    // Without this step a rewritten updateDate would equal the old one and the check below could
    // not tell them apart.
    advance(std::chrono::seconds(5));
    EXPECT_FALSE(VLMThreadUtility::update_thread_folders(thread));
    EXPECT_EQ(thread.updateDate(), stamped);

  });
}

// The Inbox is put on the thread by hand, with no message behind it. The union over no messages is
// empty, and storing it would drop that folder; instead the call returns false and keeps the set.
TEST_F(ThreadBookkeepingTest, ThreadWithoutMessagesIsLeftAlone) {
  stack->perform_sync([&](Transaction& t) {
    Mailbox box = Mailbox::make(t);
    VLMThread thread = box.thread(t);
    thread.add_to_folders(box[folder_type::inbox]);
    EXPECT_FALSE(VLMThreadUtility::update_thread_folders(thread));
    EXPECT_EQ(thread.folders_count(), 1u);

  });
}

struct FlagCase {
  const char* name;
  // Per message: spam, trash, local_draft, local_deleted_draft.
  std::vector<std::array<int, 4>> messages;
  int spam, trash, all_local, has_local;
};

// Spam and trash need every live message to agree, while has_local needs just one live draft. If
// the only message is a deleted draft, no live one is left: spam and all_local then come out as 1
// but trash as 0, so the two flags differ for an empty set.
TEST_F(ThreadBookkeepingTest, FlagsCountOnlyLiveMessages) {
  const std::vector<FlagCase> cases = {
      {"one spam one not", {{1, 0, 0, 0}, {0, 0, 0, 0}}, 0, 0, 0, 0},
      {"all spam", {{1, 0, 0, 0}, {1, 0, 0, 0}}, 1, 0, 0, 0},
      {"all trash", {{0, 1, 0, 0}, {0, 1, 0, 0}}, 0, 1, 0, 0},
      {"only a deleted local draft", {{0, 0, 1, 1}}, 1, 0, 1, 0},
      {"deleted spam draft does not count", {{0, 0, 0, 0}, {1, 1, 1, 1}}, 0, 0, 0, 0},
      {"live draft and received", {{0, 0, 1, 0}, {0, 0, 0, 0}}, 0, 0, 0, 1},
      {"only live drafts", {{0, 0, 1, 0}, {0, 0, 1, 0}}, 0, 0, 1, 1},
  };
  stack->perform_sync([&](Transaction& t) {
    Mailbox box = Mailbox::make(t);
    for (const FlagCase& c : cases) {
      SCOPED_TRACE(c.name);
      VLMThread thread = box.thread(t);
      int seconds = 100;
      for (const auto& m : c.messages) {
        // The local draft kind is chosen as the message is made; the other three marks are set on
        // it afterwards, before the flags are worked out.
        VLMMessage message = box.message(t, thread, seconds++, {box[folder_type::inbox]}, m[2] != 0);
        message.set_spam(m[0]);
        message.set_trash(m[1]);
        message.set_local_deleted_draft(m[3]);
      }
      VLMThreadUtility::update_thread_flags(thread);
      EXPECT_EQ(thread.is_thread_spam(), c.spam);
      EXPECT_EQ(thread.is_thread_trash(), c.trash);
      EXPECT_EQ(thread.all_is_local_draft(), c.all_local);
      EXPECT_EQ(thread.has_local_draft(), c.has_local);
      // For a list of one thread the query must agree with the stored flag, also when no live
      // message is left: all spam is then true and all trash false.
      EXPECT_EQ(VLMThreadUtility::threads_all_trash({thread}), c.trash == 1);
      EXPECT_EQ(VLMThreadUtility::threads_all_spam({thread}), c.spam == 1);
    }

  });
}

// The first refresh adds the Inbox to an empty folder set, which counts as a change, so the flags
// are computed. Code that changes only a spam or trash mark therefore has to call
// update_thread_flags itself.
TEST_F(ThreadBookkeepingTest, RefreshSkipsFlagsWhenFoldersAreUnchanged) {
  stack->perform_sync([&](Transaction& t) {
    Mailbox box = Mailbox::make(t);
    VLMThread thread = box.thread(t);
    VLMMessage message = box.message(t, thread, 100, {box[folder_type::inbox]});
    VLMThreadUtility::refresh_thread(thread, t);
    EXPECT_EQ(thread.is_thread_spam(), 0);
    // Folders as they were: the flags are not recomputed even though the message changed.
    message.set_spam(1);
    VLMThreadUtility::refresh_thread(thread, t);
    EXPECT_EQ(thread.is_thread_spam(), 0);

  });
}


// A message without a thread, as message building hands it over.
VLMMessage loose_message(Transaction& t, const Mailbox& box, const std::optional<std::string>& gmail_thread_id,
                         std::int64_t seconds, bool local = false) {
  VLMMessage m = box.message(t, VLMThread{}, seconds, {box[folder_type::inbox]}, local);
  m.set_gmailThreadId(gmail_thread_id);
  // The number is fixed at the value of the hex text "18e0", so a caller that passes another id
  // gets a text and a number that do not match.
  if (gmail_thread_id) m.set_threadId(0x18e0ULL);
  return m;
}

// The call returns the thread together with a bool that is true when it had to make that thread.
TEST_F(ThreadBookkeepingTest, AddingAMessageFindsOrMakesItsThread) {
  stack->perform_sync([&](Transaction& t) {
    Mailbox box = Mailbox::make(t);
    Mailbox other = Mailbox::make(t);

    // Without a Gmail thread id: a new local thread each.
    auto [a, a_new] = VLMThreadUtility::add_message_to_thread(box.account, loose_message(t, box, std::nullopt, 100), t);
    auto [b, b_new] = VLMThreadUtility::add_message_to_thread(box.account, loose_message(t, box, std::nullopt, 100), t);
    EXPECT_TRUE(a_new && b_new);
    EXPECT_FALSE(a == b);
    for (const VLMThread& thread : {a, b}) {
      const std::string id = thread.gmailThreadId().value_or("");
      // The prefix has 22 characters, which leaves 36, the length of a UUID in text form. The
      // check for a to f below rules out lowercase hex digits.
      EXPECT_EQ(id.size(), 58u) << id;
      EXPECT_EQ(id.rfind("LOCAL_GMAIL_THREAD_ID_", 0), 0u) << id;
      EXPECT_EQ(id.find_first_of("abcdef"), std::string::npos) << id;
    }

    // A Gmail thread id: found by account and id, so another account gets its own thread.
    VLMMessage first = loose_message(t, box, "18e0", 200);
    auto [thread, made] = VLMThreadUtility::add_message_to_thread(box.account, first, t);
    EXPECT_TRUE(made);
    EXPECT_EQ(thread.threadId(), 0x18e0ULL);
    EXPECT_EQ(thread.date(), at(200));
    // The Inbox row exists without a call to sort_thread here, so adding a message also sorts its
    // thread.
    EXPECT_TRUE(row_of(thread, box[folder_type::inbox]));
    auto [elsewhere, elsewhere_new] =
        VLMThreadUtility::add_message_to_thread(other.account, loose_message(t, other, "18e0", 200), t);
    EXPECT_TRUE(elsewhere_new);
    EXPECT_FALSE(elsewhere == thread);

    // An older message leaves the dates, a newer one moves them, a newer local draft does not.
    EXPECT_EQ(VLMThreadUtility::add_message_to_thread(box.account, loose_message(t, box, "18e0", 150), t),
              std::make_pair(thread, false));
    EXPECT_EQ(thread.date(), at(200));
    VLMThreadUtility::add_message_to_thread(box.account, loose_message(t, box, "18e0", 300, true), t);
    EXPECT_EQ(thread.date(), at(200));
    VLMThreadUtility::add_message_to_thread(box.account, loose_message(t, box, "18e0", 400), t);
    EXPECT_EQ(thread.date(), at(400));
    EXPECT_EQ(thread.internal_date(), at(401));
    // The four are the messages at 200, 150, 300 and 400: the local draft at 300 did not move the
    // date but did join the thread.
    EXPECT_EQ(thread.messages_count(), 4u);

    // A message that has its thread keeps it, whatever its Gmail thread id says.
    first.set_gmailThreadId(std::string("other"));
    EXPECT_EQ(VLMThreadUtility::add_message_to_thread(box.account, first, t).first, thread);
  });
}

}  // namespace
