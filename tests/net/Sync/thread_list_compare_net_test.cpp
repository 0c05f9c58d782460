// The page comparison of the thread-list sync against google-fake: what leaves a folder, what
// takes the server's labels again, what is fetched, and what is left alone.
#include "Core/Utilities/VLMHexNumber.h"
#include "Store/Threads/VLMThreadUtility.h"
#include "Sync/ListSync/VLMListSyncThreadDataOperation.h"
#include "Sync/ThreadListSyncNetTest.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace nova::test;

namespace {

using Batches = std::vector<std::pair<std::string, int>>;

// Most of these tests generate threads on the fake server, run a first sync to fill the store,
// change something on the server and sync again, then check the batches sent, the folders' rows
// and the log. The others call compare(), which hands a hand-built page straight to the comparison
// operation and reads its to_add, to_update and to_remove lists. The setup order matters: a change
// made before the first sync would simply be stored as the starting state, and the second sync
// would have nothing to find. The expected batches and calls cover the latest sync alone.
class ThreadListCompareNetTest : public ThreadListSyncNetTest {
 protected:
  // The generated thread whose newest message is the oldest of all.
  static const Thread& oldest(const std::vector<Thread>& threads) {
    // The ids are compared as hexadecimal numbers because text order goes wrong when lengths
    // differ: "9" sorts after "10" as text, but 0x9 is below 0x10. The vector must not be empty
    // and each thread needs at least one message. The reference returned points into the caller's
    // vector, so it lasts only as long as that does.
    return *std::min_element(threads.begin(), threads.end(), [](const Thread& a, const Thread& b) {
      return hex_uint64(a.messages.back()) < hex_uint64(b.messages.back());
    });
  }
  static bool has(const std::set<std::string>& ids, const std::string& id) { return ids.count(id) != 0; }
  void archive_oldest_elsewhere(const std::vector<std::string>& removed, bool still_unread);

  // One page comparison of the given threads, as the page's chain would run it without its
  // threads.list call.
  std::shared_ptr<VLMListSyncThreadDataOperation> compare(std::vector<VLMGmailThread> threads, bool load_more,
                                                          std::size_t round = 1) {
    // The operation is shared with run() and then returned, so that the caller can read its error
    // and its lists. Check error() before typed_result(), as the tests here do.
    auto op = std::make_shared<VLMListSyncThreadDataOperation>();
    op->folder_shadow = folder_shadow("INBOX");
    op->gmail_threads = std::move(threads);
    op->load_more = load_more;
    // The round is the page's place in the chain. It decides whether the page's newest date limits
    // the comparison: round 1 of a refresh also judges rows newer than the whole page, a later
    // round does not.
    op->round = round;
    run(std::vector{op});
    return op;
  }
  // Builds a listed thread with a single Inbox message. The thread id and message id are separate
  // so that two threads can name the same message. The date is in milliseconds, and std::nullopt
  // leaves the message without one.
  static VLMGmailThread page_thread(const std::string& thread_id, const std::string& id,
                                    std::optional<std::int64_t> internal_date) {
    VLMGmailMessage message;
    message.id = id;
    message.thread_id = thread_id;
    message.label_ids = std::vector<std::string>{"INBOX"};
    message.internal_date = internal_date;
    VLMGmailThread thread;
    thread.id = thread_id;
    thread.messages = {message};
    return thread;
  }
};

TEST_F(ThreadListCompareNetTest, ANewMessageInAStoredThreadIsFetchedAndTheThreadIsReadAgain) {
  const auto threads = generate(3, 2);
  ASSERT_FALSE(sync()->error());
  const std::string old_newest = threads[0].messages.back();
  // The reply goes to the server only after the first sync, so the store knows the thread but not
  // its newest message.
  const std::string reply = deliver(threads[0].id, "Re: Generated thread 0");
  LogCapture logs;
  const auto op = sync();
  ASSERT_FALSE(op->error()) << op->error()->text();

  // All three listed threads are read in one batch, the one unknown message is fetched in the
  // next, and the thread it belongs to is then read again in a batch of its own.
  EXPECT_EQ(batches(), (Batches{{"gmail.users.threads.get", 3}, {"gmail.users.messages.get", 1},
                                {"gmail.users.threads.get", 1}}));
  ASSERT_EQ(op->typed_result()->size(), 1u);
  const auto inbox = in_folder("INBOX");
  EXPECT_TRUE(has(inbox, reply));
  EXPECT_TRUE(has(inbox, old_newest));  // taken off, then given back by its labels
  // Three threads of two messages make six, and the reply is the seventh.
  EXPECT_EQ(inbox.size(), 7u);
  const std::string text = logs.text();
  EXPECT_NE(text.find("to_remove "), std::string::npos);
  // The six stored messages are all updated and the reply is the one to add. The one to remove is
  // the thread's former newest message, which is still in the Inbox on the server; the second read
  // of the thread is what puts it back.
  EXPECT_NE(text.find("list_sync_threads INBOX load_more false to_add 1 to_update 6 to_remove 1"), std::string::npos);
  // Round 0 marks the second read of the thread. By then both sides hold its three messages, so
  // the reply must have been stored before this read.
  EXPECT_NE(text.find("ROUND 0 check_add_update_messages INBOX LOCAL 3 REMOTE 3"), std::string::npos);
}

// Another client archives the oldest of three two-message threads (only a comparison of every
// row of the folder reaches it); its messages leave the Inbox, and Unread with the label.
void ThreadListCompareNetTest::archive_oldest_elsewhere(const std::vector<std::string>& removed, bool still_unread) {
  const auto threads = generate(3, 2);
  ASSERT_FALSE(sync()->error());
  const Thread& archived = oldest(threads);
  // The empty list is the labels to add; the next one holds those to take off every message of the
  // thread.
  modify("threads", archived.id, {}, removed);
  const auto op = sync();
  ASSERT_FALSE(op->error()) << op->error()->text();
  const auto inbox = in_folder("INBOX");
  const auto unread = in_folder("UNREAD");
  // Six messages were stored and the archived thread had two of them, so four stay. Unread keeps
  // all six when only INBOX was taken off, and drops to four when UNREAD went too.
  EXPECT_EQ(inbox.size(), 4u);
  for (const std::string& id : archived.messages) {
    EXPECT_FALSE(has(inbox, id));
    EXPECT_EQ(has(unread, id), still_unread);
  }
  EXPECT_EQ(unread.size(), still_unread ? 6u : 4u);
}

TEST_F(ThreadListCompareNetTest, AThreadArchivedElsewhereLeavesTheInbox) { archive_oldest_elsewhere({"INBOX"}, true); }

TEST_F(ThreadListCompareNetTest, AThreadArchivedAndReadElsewhereLeavesTheInboxAndUnread) {
  // No labels left: the thread's answer carries no labelIds at all.
  archive_oldest_elsewhere({"INBOX", "UNREAD"}, false);
}

TEST_F(ThreadListCompareNetTest, LoadMoreOnAFullFirstPageChangesNothing) {
  const auto threads = generate(3);
  ASSERT_FALSE(sync()->error());
  // The server's Inbox now lacks a thread that the store still shows there. Loading more must not
  // act on that difference, so all three rows are expected to stay.
  modify("threads", threads[0].id, {}, {"INBOX"});
  LogCapture logs;
  const auto op = sync("INBOX", true);
  ASSERT_FALSE(op->error()) << op->error()->text();
  EXPECT_TRUE(op->typed_result()->empty());
  EXPECT_EQ(in_folder("INBOX").size(), 3u);
  EXPECT_TRUE(calls("gmail.users.messages.get").empty());
  EXPECT_NE(logs.text().find("list_sync_threads INBOX full_fetch true load_more true"), std::string::npos);
}

TEST_F(ThreadListCompareNetTest, ALabelTheServerReportsEmptyResetsTheFolder) {
  generate(3);
  ASSERT_FALSE(sync()->error());
  // Only the reported total changes; the threads keep their labels on the server. The sync must
  // therefore act on the label's count alone, without fetching any message.
  set_messages_total("INBOX", 0);
  const auto op = sync();
  ASSERT_FALSE(op->error()) << op->error()->text();
  EXPECT_TRUE(in_folder("INBOX").empty());
  // The reset empties just the Inbox. The messages themselves stay stored, and their rows in
  // Unread are untouched.
  EXPECT_EQ(in_folder("UNREAD").size(), 3u);
  EXPECT_EQ(stored_messages(), 3u);
  EXPECT_TRUE(calls("gmail.users.messages.get").empty());
}

TEST_F(ThreadListCompareNetTest, AllMailRemovesNothingButStillReadsTheThreadAgain) {
  const auto threads = generate(2, 2);
  ASSERT_FALSE(sync("ALL MAIL")->error());
  // All Mail is no label on the server, so the list call must go out without a labelIds parameter.
  EXPECT_EQ(param(calls("gmail.users.threads.list").at(0), "labelIds"), "<none>");
  deliver(threads[0].id, "Re: Generated thread 0");
  LogCapture logs;
  const auto op = sync("ALL MAIL");
  ASSERT_FALSE(op->error()) << op->error()->text();
  EXPECT_EQ(batches(), (Batches{{"gmail.users.threads.get", 2}, {"gmail.users.messages.get", 1},
                                {"gmail.users.threads.get", 1}}));
  const std::string text = logs.text();
  // The count still reports one message to remove, the thread's former newest, and that is what
  // leads to the second read. The next check shows that no message was in fact taken off.
  EXPECT_NE(text.find("to_remove 1"), std::string::npos);
  EXPECT_EQ(text.find("to_remove VLM"), std::string::npos);  // no message taken off
  EXPECT_EQ(in_folder("INBOX").size(), 5u);
}

TEST_F(ThreadListCompareNetTest, AMessageThatAnActionMayStillChangeKeepsItsFolders) {
  const auto threads = generate(2);
  ASSERT_FALSE(sync()->error());
  const std::string held = threads[0].messages[0];
  const std::string free = threads[1].messages[0];
  // The action must be stored before the sync runs, because the sync finds the held message
  // through it. Both messages then lose UNREAD on the server, so the action is the only difference
  // between them.
  stack().perform_sync([&](nova::data::Transaction& t) {
    VLMAction action = VLMAction::create(t);
    action.set_action_is_retryable(1);
    action.add_to_action_messages(
        VLMMessage::fetch_one(t, VLMMessage::request().where(nova::data::Key("gmailMessageId") == held)));
  });
  modify("messages", held, {}, {"UNREAD"});
  modify("messages", free, {}, {"UNREAD"});
  ASSERT_FALSE(sync()->error());
  const auto unread = in_folder("UNREAD");
  EXPECT_TRUE(has(unread, held));
  EXPECT_FALSE(has(unread, free));
  // Neither message lost INBOX on the server, so both stay there, whether held or not.
  EXPECT_EQ(in_folder("INBOX").size(), 2u);
}

TEST_F(ThreadListCompareNetTest, AThreadWhoseReadFailsKeepsItsRowsAndTheRestIsSynced) {
  const auto threads = generate(3);
  ASSERT_FALSE(sync()->error());
  const std::string added = deliver(std::nullopt, "Something new");
  // The fault is set after the first sync, so the thread is already stored, and it hits only that
  // thread's part of the batch. The other parts are answered as usual.
  client().control("POST", "/_fake/faults", {{"method", "GET"}, {"path", "/gmail/v1/users/me/threads/" + threads[1].id},
                                             {"scope", "part"}, {"status", 503}, {"count", -1}});
  LogCapture logs;
  const auto op = sync();
  // One failed part does not fail the sync. The unread thread must not be taken for one that has
  // left the folder, so the three old rows stay and the new message makes four.
  ASSERT_FALSE(op->error()) << op->error()->text();
  const auto inbox = in_folder("INBOX");
  EXPECT_TRUE(has(inbox, threads[1].messages[0]));
  EXPECT_TRUE(has(inbox, added));
  EXPECT_EQ(inbox.size(), 4u);
  EXPECT_NE(logs.text().find("VLMListSyncThreadDataOperation batch error"), std::string::npos);
}

TEST_F(ThreadListCompareNetTest, APageComparisonAddsAnIdOnceAndLeavesLocalDraftsAlone) {
  // A local draft in the Inbox that was never uploaded.
  stack().perform_sync([&](nova::data::Transaction& t) {
    const VLMAccount account = account_->account.in(t);
    VLMLocalMessage draft = VLMLocalMessage::create(t);
    // The draft gets no Gmail message id, so no page can ever list it. A comparison that took it
    // for a stored server message would remove it from the Inbox.
    draft.set_local_draft(1);
    draft.set_account(account);
    draft.set_internal_date(nova::data::now_date());
    draft.add_to_folders(VLMFolder::fetch_one(t, VLMFolder::request().where(nova::data::Key("gmailLabelId") == "INBOX")));
    VLMThreadUtility::add_message_to_thread(account, draft, t);
  });
  // Two threads naming the same new message; the page reaches down to the draft's rows.
  const auto op = compare({page_thread("a1", "a1", 5000), page_thread("a2", "a1", 5000)}, true);
  ASSERT_FALSE(op->error()) << op->error()->text();
  const auto info = *op->typed_result();
  // Both threads name message "a1", so it is asked for once and not twice.
  ASSERT_EQ(info.to_add.size(), 1u);
  EXPECT_EQ(info.to_add[0].id, "a1");
  EXPECT_TRUE(info.to_remove.empty());
  EXPECT_EQ(in_folder("INBOX").size(), 1u);
}

TEST_F(ThreadListCompareNetTest, ALocalDraftWithAListedGmailIdIsNotAStoredCopy) {
  stack().perform_sync([&](nova::data::Transaction& t) {
    VLMLocalMessage draft = VLMLocalMessage::create(t);
    draft.set_local_draft(1);
    // The draft carries the very id that the page lists. A lookup by id alone would find it and
    // put "b1" in to_update, and the real message would never be fetched.
    draft.set_gmailMessageId(std::string("b1"));
    draft.set_account(account_->account.in(t));
  });
  const auto op = compare({page_thread("b1", "b1", 5000)}, true);
  ASSERT_FALSE(op->error()) << op->error()->text();
  const auto info = *op->typed_result();
  ASSERT_EQ(info.to_add.size(), 1u);
  EXPECT_EQ(info.to_add[0].id, "b1");
  EXPECT_TRUE(info.to_update.empty());
}

TEST_F(ThreadListCompareNetTest, AnOldestRepresentativeWithoutDateRemovesNothing) {
  const auto threads = generate(1);
  ASSERT_FALSE(sync()->error());
  const struct {
    std::optional<std::int64_t> oldest_date;
    // The undated case must come first. The dated one takes the only stored row out of the Inbox,
    // after which there would be nothing left to remove.
    std::size_t removed;
  } cases[] = {{std::nullopt, 0}, {1000, 1}};
  for (const auto& c : cases) {
    LogCapture logs;
    // The stored thread is not on the page, and it is newer than the page's oldest one.
    const auto op = compare({page_thread("2", "2", 2000), page_thread("1", "1", c.oldest_date)}, false);
    ASSERT_FALSE(op->error()) << op->error()->text();
    // With the oldest thread dated 1000 ms, the stored one is newer and missing from the page, so
    // it goes. Without that date the page has no lower bound, and nothing may be removed.
    EXPECT_EQ(op->typed_result()->to_remove.size(), c.removed);
    // Both listed messages are to be added in each case, since the comparison only reports them
    // and does not store them.
    EXPECT_EQ(op->typed_result()->to_add.size(), 2u);
    // The log line must appear exactly when the date is missing, so the check compares two truth
    // values.
    EXPECT_EQ(logs.text().find("no messages in thread - folder INBOX") != std::string::npos, !c.oldest_date);
  }
  EXPECT_TRUE(in_folder("INBOX").empty());
}

// A page judges the stored rows of its span of dates, whatever their Gmail ids say, and
// whatever else the account holds (here once threads of another label share the span); a row
// of the very second of the span's bound is left for the page beyond it.
TEST_F(ThreadListCompareNetTest, APageJudgesTheRowsOfItsSpanOfDates) {
  const auto inbox_threads = generate(6);
  ASSERT_FALSE(sync()->error());
  struct Stored {
    std::string thread_id, id;
    std::int64_t seconds;
  };
  std::vector<Stored> stored;  // oldest first
  stack().perform_read([&](nova::data::Transaction& t) {
    for (const Thread& thread : inbox_threads) {
      const VLMMessage message = VLMMessage::fetch_one(
          t, VLMMessage::request().where(nova::data::Key("gmailMessageId") == thread.messages.back()));
      stored.push_back({thread.id, thread.messages.back(),
                        std::chrono::duration_cast<std::chrono::seconds>(message.internal_date()->time_since_epoch()).count()});
    }
  });
  std::sort(stored.begin(), stored.end(), [](const Stored& a, const Stored& b) { return a.seconds < b.seconds; });
  // Two threads in the same second would make the expected indexes ambiguous, so the test stops
  // here unless every date is distinct.
  for (std::size_t i = 1; i < stored.size(); ++i) ASSERT_LT(stored[i - 1].seconds, stored[i].seconds);
  const auto listed = [&](std::size_t i, std::int64_t extra_ms = 0) {
    // The extra milliseconds stay below 1000, so the listed date remains in the stored row's
    // second: second 100 with 400 extra gives 100400 ms, which is still second 100.
    return page_thread(stored[i].thread_id, stored[i].id, stored[i].seconds * 1000 + extra_ms);
  };
  // A thread the store does not hold, in the very second of the third stored one.
  const VLMGmailThread beside = page_thread("beside", "beside", stored[2].seconds * 1000 + 999);
  // Rows 0 to 5 run from oldest to newest, and a listed row is never removed. With rows 1 and 4
  // listed, round 2 judges what lies between them, 2 and 3. Round 1 has no upper bound, so 5 goes
  // as well. Loading more judges what is older than row 1, which is row 0. In the last case the
  // oldest date falls in the second of row 2, so that row is spared and 3 and 5 go.
  const struct {
    const char* what;
    std::vector<VLMGmailThread> page;
    bool load_more;
    std::size_t round;
    std::vector<std::size_t> removed;  // indexes into stored
  } cases[] = {
      {"between the oldest and the newest", {listed(4), listed(1, 400)}, false, 2, {2, 3}},
      {"newer than the oldest on the first page", {listed(4), listed(1, 400)}, false, 1, {2, 3, 5}},
      {"older than the oldest when loading more", {listed(4), listed(1, 400)}, true, 2, {0}},
      {"not in the very second of the oldest", {listed(4), beside}, false, 1, {3, 5}},
  };
  // The plain pass has to run first, because the threads added for the crowded pass stay in the
  // store.
  for (const bool crowded : {false, true}) {
    if (crowded) {
      generate(60, 1, 86400, 2, {"SENT"});
      ASSERT_FALSE(sync("SENT")->error());
    }
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (crowded ? ", crowded" : ""));
      // Each case takes rows out of the Inbox, so all six are put back before the next one. The
      // thread is refreshed after its message has the folder again, so that it is worked out from
      // the restored state.
      stack().perform_sync([&](nova::data::Transaction& t) {
        const VLMFolder inbox = VLMFolder::fetch_one(t, VLMFolder::request().where(nova::data::Key("gmailLabelId") == "INBOX"));
        for (const Stored& thread : stored) {
          const VLMMessage message =
              VLMMessage::fetch_one(t, VLMMessage::request().where(nova::data::Key("gmailMessageId") == thread.id));
          message.add_to_folders(inbox);
          VLMThreadUtility::refresh_thread(message.thread(), t);
        }
      });
      ASSERT_EQ(in_folder("INBOX").size(), 6u);
      const auto op = compare(c.page, c.load_more, c.round);
      ASSERT_FALSE(op->error()) << op->error()->text();
      std::set<std::string> expected;
      for (const std::size_t i : c.removed) expected.insert(stored[i].id);
      const std::vector<std::string> removed = op->typed_result()->to_remove;
      // As sets, the two sides are compared without regard to the order in which the ids were
      // reported.
      EXPECT_EQ(std::set<std::string>(removed.begin(), removed.end()), expected);
      const auto inbox = in_folder("INBOX");
      // The list of removed ids is not enough: the store must agree, with exactly those rows gone
      // from the Inbox and the rest still there.
      for (const Stored& thread : stored) EXPECT_EQ(has(inbox, thread.id), !expected.count(thread.id)) << thread.id;
    }
  }
}

}  // namespace
