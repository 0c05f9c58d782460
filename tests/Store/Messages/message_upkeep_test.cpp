/*
 * Checks the upkeep around a message: deleting it with its orphaned records and files, taking it
 * out of a folder, deriving its flags, and marking and purging local drafts. A local draft goes in
 * two steps: mark_local_draft_deleted hides it at once, and purge_local_deleted_draft removes the
 * record when no action on its thread may still run. Several of these calls sort the thread again
 * themselves, which the tests confirm through row_of. The fixture points the configured file path
 * into its own folder, so that attachment files land there.
 */
#include "Core/Config/VLMConfig.h"
#include "Store/Files/VLMPathUtility.h"
#include "Store/Threads/ThreadFixture.h"
#include "support/LogCapture.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

class MessageUpkeepTest : public VLMStoreFixture {
 protected:
  // The base set-up runs first, then the configured path is saved and replaced.
  // VLMConfig::shared() is shared by the tests of the process, so TearDown has to put the old
  // value back or later tests would write into this fixture's folder.
  void SetUp() override {
    VLMStoreFixture::SetUp();
    saved_file_path_ = VLMConfig::shared().app_file_path;
    VLMConfig::shared().app_file_path = (folder.path() / "Files").string();
  }
  void TearDown() override { VLMConfig::shared().app_file_path = saved_file_path_; }

  // An id record with its text and no message attached, as it exists for a mail that is referred
  // to but not stored.
  static VLMMessageId record(Transaction& t, const std::string& text) {
    VLMMessageId id = VLMMessageId::create(t);
    id.set_messageId(text);
    return id;
  }
  static VLMAddress address(Transaction& t, const std::string& mail) {
    VLMAddress a = VLMAddress::create(t);
    a.set_mail(mail);
    return a;
  }
  // A failed-and-retryable action on the thread, attempted `retries` times.
  static VLMAction pending_action(Transaction& t, const VLMThread& thread, std::int16_t retries) {
    // Three fields together make the action count as one that may run again: the failed state, the
    // retryable flag and the retry count. The thread link is what lets a purge find it.
    VLMAction action = VLMAction::create(t);
    action.set_action_type(std::string("action_archive"));
    action.set_action_run_state(raw_value(vlm_action_run_state::failed));
    action.set_action_is_retryable(1);
    action.set_action_retry(retries);
    action.add_to_action_threads(thread);
    return action;
  }

 private:
  // Optional because the setting may be unset, and an unset path has to be restored as unset.
  std::optional<std::string> saved_file_path_;
};

TEST_F(MessageUpkeepTest, DeletingAMessageTakesOnlyTheRecordsItLeavesOrphaned) {
  stack->perform_sync([&](Transaction& t) {
    Mailbox box = Mailbox::make(t);
    VLMThread thread = box.thread(t);
    VLMMessage a = box.message(t, thread, 100, {box[folder_type::inbox]});
    VLMMessage b = box.message(t, thread, 200, {box[folder_type::inbox], box.label});
    VLMAddress shared = address(t, "shared@example.com");
    VLMAddress twice = address(t, "twice@example.com");  // To and Cc of b only
    a.set_from(shared);
    b.set_from(shared);
    b.add_to_to(twice);
    b.add_to_cc(twice);
    // b's own id is still referred to by a; the other record only b refers to, twice.
    VLMMessageId own = record(t, "b@example.com");
    VLMMessageId only_b = record(t, "root@example.com");
    b.set_messageId(own);
    a.add_to_references(own);
    b.add_to_references(only_b);
    b.add_to_inReplyTo(only_b);
    VLMThreadUtility::refresh_thread(thread, t);
    // b is newer (200 against 100) and therefore stands for the thread in Inbox; after its
    // deletion the row must fall back to a.
    ASSERT_EQ(row_of(thread, box[folder_type::inbox]).message(), b);
    // The ids are taken while the objects exist, because after the deletion they are the means to
    // ask the transaction whether a record is still there.
    const auto twice_id = twice.object_id(), shared_id = shared.object_id();
    const auto own_id = own.object_id(), only_b_id = only_b.object_id();

    VLMMessageUtility::delete_message(b, t);
    EXPECT_EQ(thread.messages(), std::vector<VLMMessage>{a});
    EXPECT_EQ(row_of(thread, box[folder_type::inbox]).message(), a);  // re-sorted
    EXPECT_FALSE(row_of(thread, box.label));
    // Two links from the same message do not keep an address alive: twice is in both To and Cc of
    // b, yet b is its only user. shared survives because a still has it as sender.
    EXPECT_FALSE(t.object(twice_id));
    EXPECT_TRUE(t.object(shared_id));
    ASSERT_TRUE(t.object(own_id));
    // The record outlives its message because a refers to it, but its link to the deleted message
    // must be cleared.
    EXPECT_FALSE(VLMMessageId(t.object(own_id)).message());
    EXPECT_FALSE(t.object(only_b_id));

    // A later message carrying the surviving id finds the same record.
    EXPECT_EQ(VLMMessageId::fetch(t, VLMMessageId::request().where(nova::data::Key("messageId") == "b@example.com")).size(),
              1u);

    // a is the last message, so deleting it takes the thread along, as well as the address and the
    // id record that only a was still holding.
    const auto thread_id = thread.object_id();
    VLMMessageUtility::delete_message(a, t);
    EXPECT_FALSE(t.object(thread_id));
    EXPECT_FALSE(t.object(shared_id));
    EXPECT_FALSE(t.object(own_id));
  });
}

TEST_F(MessageUpkeepTest, RemovingAMessageFromAFolder) {
  // One removal: the folders at the start, the one to leave, and the expected outcome. result is
  // true when the message has no folder left or when a draft leaves Drafts, even if other folders
  // remain; marked follows result for drafts and stays false for regular messages.
  struct Case {
    const char* name;
    bool draft;
    std::vector<folder_type> folders;
    folder_type leaves;
    bool result, marked;
    std::int16_t unread;
  };
  const std::vector<Case> cases = {
      {"regular leaves one of two (Unread)", false, {folder_type::inbox, folder_type::unread}, folder_type::unread,
       false, false, 0},
      {"regular leaves its last folder", false, {folder_type::inbox}, folder_type::inbox, true, false, 0},
      {"draft leaves Drafts, others remain", true, {folder_type::draft, folder_type::unread}, folder_type::draft,
       true, true, 1},
      {"draft leaves another folder", true, {folder_type::draft, folder_type::inbox}, folder_type::inbox, false,
       false, 0},
      {"draft leaves its last folder", true, {folder_type::inbox}, folder_type::inbox, true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own transaction, mailbox and thread, so that rows and flags of an earlier
    // case cannot satisfy the checks of a later one.
    stack->perform_sync([&](Transaction& t) {
      Mailbox box = Mailbox::make(t);
      VLMThread thread = box.thread(t);
      std::vector<VLMFolder> folders;
      for (folder_type type : c.folders) folders.push_back(box[type]);
      VLMMessage m = box.message(t, thread, 100, folders, c.draft);
      // Brings the unread flag in line with the folders first. In the first case it therefore goes
      // from 1 to 0 when Unread is left, and in the third it stays 1 because the draft keeps
      // Unread.
      VLMMessageUtility::flags_from_folders(m, true, t);
      EXPECT_EQ(VLMMessageUtility::remove_from_folder(m, box[c.leaves], t), c.result);
      EXPECT_EQ(m.local_deleted_draft(), c.marked ? 1 : 0);
      if (c.draft) {
        EXPECT_EQ(VLMLocalMessage::cast(m.object()).draft_is_online(), 0);
      }
      EXPECT_EQ(m.unread(), c.unread);
      EXPECT_FALSE(row_of(thread, box[c.leaves]));
    });
  }
}

TEST_F(MessageUpkeepTest, FlagsFollowFolders) {
  stack->perform_sync([&](Transaction& t) {
    Mailbox box = Mailbox::make(t);
    VLMThread thread = box.thread(t);
    VLMMessage m = box.message(t, thread, 100, {box[folder_type::inbox], box[folder_type::starred]});
    // A stale flag with no Spam folder behind it: the flags must be cleared where the folder is
    // missing, not just set where it is present.
    m.set_spam(1);
    EXPECT_TRUE(VLMMessageUtility::flags_from_folders(m, false, t));
    EXPECT_EQ(std::vector<int>({m.starred(), m.flagged(), m.unread(), m.sent(), m.spam(), m.trash()}),
              std::vector<int>({1, 1, 0, 0, 0, 0}));
    // Nothing in this test refreshes the thread directly, so the row shows that flags_from_folders
    // did it after the change.
    EXPECT_TRUE(row_of(thread, box[folder_type::inbox]));
    EXPECT_FALSE(VLMMessageUtility::flags_from_folders(m, false, t));  // nothing differs
    // No folder counts as a change even when no flag moves, and the thread is sorted again.
    m.set_folders({});
    // The first call without folders clears starred and flagged, so its result would prove little.
    // The second one finds no flag to move and must still return true.
    VLMMessageUtility::flags_from_folders(m, false, t);
    EXPECT_TRUE(VLMMessageUtility::flags_from_folders(m, false, t));
    EXPECT_FALSE(row_of(thread, box[folder_type::inbox]));
  });
}

// The thread's folder set stays as it was (a marked draft's folders still count), so the
// thread refresh alone would leave has_local_draft at 1.
TEST_F(MessageUpkeepTest, MarkingAThreadsOnlyDraftDeletedClearsHasLocalDraftAtOnce) {
  stack->perform_sync([&](Transaction& t) {
    Mailbox box = Mailbox::make(t);
    VLMThread thread = box.thread(t);
    box.message(t, thread, 100, {box[folder_type::inbox]});
    VLMMessage draft = box.message(t, thread, 200, {box[folder_type::draft]}, true);
    // Starts at 1 so that the 0 expected after marking is a real change.
    VLMLocalMessage::cast(draft.object()).set_draft_is_online(1);
    VLMThreadUtility::refresh_thread(thread, t);
    ASSERT_EQ(thread.has_local_draft(), 1);

    VLMMessageUtility::mark_local_draft_deleted(VLMLocalMessage::cast(draft.object()), t);
    // Read before any further refresh: marking has to clear the flag itself.
    EXPECT_EQ(thread.has_local_draft(), 0);
    EXPECT_EQ(draft.local_deleted_draft(), 1);
    EXPECT_EQ(VLMLocalMessage::cast(draft.object()).draft_is_online(), 0);
    // The refresh drops the Drafts row because a marked draft is no longer listed, while the
    // thread's folder types still include Drafts through that same draft.
    VLMThreadUtility::refresh_thread(thread, t);
    EXPECT_FALSE(row_of(thread, box[folder_type::draft]));
    EXPECT_TRUE(VLMThreadUtility::thread_has_folder_type(thread, folder_type::draft));
  });
}

TEST_F(MessageUpkeepTest, AMarkedDraftIsPurgedOnlyOnceNoActionMayStillRun) {
  // Has to exist before the transaction starts, since both expected lines are written by the purge
  // calls inside it.
  nova::test::LogCapture logs;
  stack->perform_sync([&](Transaction& t) {
    Mailbox box = Mailbox::make(t);
    VLMThread thread = box.thread(t);
    VLMMessage regular = box.message(t, thread, 100, {box[folder_type::inbox]});
    VLMMessage draft = box.message(t, thread, 200, {box[folder_type::draft]}, true);
    draft.set_subject(std::string("Lunch plans"));
    VLMThreadUtility::refresh_thread(thread, t);
    // Neither an unmarked draft nor a regular message may be purged; false means that the record
    // was kept.
    EXPECT_FALSE(VLMMessageUtility::purge_local_deleted_draft(draft, t));  // not marked
    EXPECT_FALSE(VLMMessageUtility::purge_local_deleted_draft(regular, t));

    VLMMessageUtility::mark_local_draft_deleted(VLMLocalMessage::cast(draft.object()), t);
    // With 4 attempts the action may still run and might need the draft, so the purge refuses.
    // Raised to 5 below, it no longer blocks, and the same call deletes the draft.
    VLMAction action = pending_action(t, thread, 4);
    EXPECT_FALSE(VLMMessageUtility::purge_local_deleted_draft(draft, t));
    EXPECT_EQ(thread.messages_count(), 2u);

    action.set_action_retry(5);
    const auto draft_id = draft.object_id();
    EXPECT_TRUE(VLMMessageUtility::purge_local_deleted_draft(draft, t));
    EXPECT_FALSE(t.object(draft_id));
    EXPECT_EQ(thread.messages(), std::vector<VLMMessage>{regular});
  });
  const std::string text = logs.text();
  EXPECT_NE(text.find("local_deleted_draft has active action [Lunch plans]"), std::string::npos);
  EXPECT_NE(text.find("local_deleted_draft delete [Lunch plans]"), std::string::npos);
}

// Files cannot be rolled back with the store, so their removal has to wait for the commit. The
// test deletes the same message three times: in a transaction that throws, in a savepoint that
// throws, and in one that commits.
TEST_F(MessageUpkeepTest, AMessagesFilesGoOnlyWhenItsDeletionCommits) {
  const auto [message_id, path] = stack->perform_sync([&](Transaction& t) {
    Mailbox box = Mailbox::make(t);
    VLMMessage m = box.message(t, box.thread(t), 100, {box[folder_type::inbox]});
    const fs::path folder = VLMPathUtility::get_message_path(m, true);
    // The stream creates the file but not its directory, so get_message_path must have left the
    // directory in place. The temporary stream closes at the end of the statement, so the file is
    // complete on disk before the deletions.
    std::ofstream(folder / "a.txt") << "attachment";
    // Handles belong to their transaction; the id and the path are what the later transactions can
    // use.
    return std::make_pair(m.object_id(), folder);
  });
  // The exception leaves perform_sync after undoing the deletion, which is why the same id can be
  // looked up again below.
  EXPECT_THROW(stack->perform_sync([&](Transaction& t) {
    VLMMessageUtility::delete_message(VLMMessage(t.object(message_id)), t);
    throw std::runtime_error("rolled back");
  }),
               std::runtime_error);
  EXPECT_TRUE(fs::exists(path / "a.txt"));
  // The same inside a savepoint that fails: the transaction goes on, the files stay.
  stack->perform_sync([&](Transaction& t) {
    // Here the exception is caught by the savepoint and reported as its result, so the outer
    // transaction commits. A file removal queued inside the savepoint must be dropped with it and
    // not run at that commit.
    EXPECT_TRUE(t.savepoint([&] {
      VLMMessageUtility::delete_message(VLMMessage(t.object(message_id)), t);
      throw std::runtime_error("rolled back");
    }));
  });
  EXPECT_TRUE(fs::exists(path / "a.txt"));
  stack->perform_sync([&](Transaction& t) { VLMMessageUtility::delete_message(VLMMessage(t.object(message_id)), t); });
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(MessageUpkeepTest, Queries) {
  stack->perform_sync([&](Transaction& t) {
    Mailbox box = Mailbox::make(t);
    VLMThread thread = box.thread(t);
    VLMMessage m = box.message(t, thread, 0, {box[folder_type::inbox], box.label});
    // The description cuts the subject after 30 characters, "Ünïcödé subject that runs well", and
    // adds dots. Four of those letters take two bytes in UTF-8, so the kept part is 34 bytes long;
    // counting bytes would cut too early.
    m.set_subject(std::string("Ünïcödé subject that runs well past thirty characters"));
    EXPECT_EQ(VLMMessageUtility::debug_description(m),
              "VLM local_draft:0 sub:Ünïcödé subject that runs well... [INBOX, Work] 1970-01-01 00:00:01 +0000");
    EXPECT_TRUE(VLMMessageUtility::is_in_folder_type(m, folder_type::inbox));
    EXPECT_EQ(VLMMessageUtility::folder_of_type(m, folder_type::inbox), box[folder_type::inbox]);
    EXPECT_FALSE(VLMMessageUtility::folder_of_type(m, folder_type::draft));

    VLMAddress from = address(t, "from@example.com"), to = address(t, "to@example.com"),
               cc = address(t, "cc@example.com");
    m.add_to_to(to);
    m.add_to_cc(cc);
    m.add_to_replyTo(to);
    // The order is To, Cc, Reply-To, and repeats are kept, so to appears twice. The sender was
    // asked for but is not set, and it is skipped rather than returned as a null entry.
    EXPECT_EQ(VLMMessageUtility::participants(m, true), (std::vector<VLMAddress>{to, cc, to}));
    m.set_from(from);
    EXPECT_EQ(VLMMessageUtility::participants(m, true), (std::vector<VLMAddress>{from, to, cc, to}));
    // The flag decides about the sender alone; the other three lists are returned either way.
    EXPECT_EQ(VLMMessageUtility::participants(m, false), (std::vector<VLMAddress>{to, cc, to}));

    VLMMessage unsynced = box.message(t, thread, 1, {}, true);
    VLMMessage online = box.message(t, thread, 2, {}, true);
    VLMLocalMessage::cast(online.object()).set_draft_gmailMessageId(std::string("r-123"));
    VLMLocalMessage::cast(unsynced.object()).set_draft_gmailMessageId(std::string(""));
    // m is no local draft and online has an id, so one of the three is left.
    EXPECT_EQ(VLMMessageUtility::unsynced_local_drafts({m, unsynced, online}).size(), 1u);

    std::vector<VLMAttachment> attachments;
    // The four combinations of external and downloaded, so that a filter that ignores one of the
    // two flags would return too many.
    for (auto [external, downloaded] : std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
      VLMAttachment a = VLMAttachment::create(t);
      a.set_external(static_cast<std::int16_t>(external));
      a.set_downloaded(static_cast<std::int16_t>(downloaded));
      a.set_message(m);
      attachments.push_back(a);
    }
    // Of the four, the one neither external nor downloaded passes both filters; with 0 for both,
    // nothing is filtered out.
    EXPECT_EQ(VLMMessageUtility::filter_attachments(m, raw_value(attachment_type_filter::not_external), 2),
              std::vector<VLMAttachment>{attachments[0]});
    EXPECT_EQ(VLMMessageUtility::filter_attachments(m, 0, 0).size(), 4u);
  });
}

}  // namespace
