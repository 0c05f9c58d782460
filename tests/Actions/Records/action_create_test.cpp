/*
 * Checks which action records are stored when a user command is turned into data. Each test builds
 * a request in one transaction, runs VLMActionCreateDataOperation on it, and then reads the store
 * again in another. Most results are compared as the one-line text of record_tree, which shows
 * grouping, counts, folders and flags together. The remaining tests cover the rows hidden from the
 * Inbox list, a command with no account left to act on, and requests that must fail without
 * storing anything. Object ids are kept in the fixture, because they are what carries a thread or
 * an invitation from the building transaction to the checking one.
 */
#include "Actions/Records/VLMActionCreateDataOperation.h"
#include "Core/Config/VLMConfig.h"
#include "Formats/Attachments/VLMAttachmentUtility.h"
#include "Platform/Dispatch/OperationQueue.h"
#include "Platform/Google/Base64Url.h"
#include "RecordTree.h"
#include "Store/TwoAccountsFixture.h"
#include "support/LogCapture.h"

#include <functional>

namespace {

using Info = std::shared_ptr<VLMRunActionInfo>;
using Types = std::vector<folder_type>;

// An invitation with two events.
constexpr const char* invitation_text =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Nova tests//EN\r\nMETHOD:REQUEST\r\n"
    "BEGIN:VEVENT\r\nUID:first-event@example.com\r\nDTSTAMP:20250101T090000Z\r\nDTSTART:20250101T100000Z\r\n"
    "SUMMARY:Planning\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:second-event@example.com\r\nDTSTAMP:20250101T090000Z\r\nDTSTART:20250102T100000Z\r\n"
    "SUMMARY:Review\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

// Sets up requests and runs them. The configuration holding the file paths is shared by the whole
// process, so the old paths are saved and put back, and files written here stay under the scratch
// folder.
class ActionCreateTest : public VLMTwoAccountsFixture {
 protected:
  // Attachment files under the scratch folder.
  void SetUp() override {
    VLMTwoAccountsFixture::SetUp();
    saved_file_path = VLMConfig::shared().app_file_path;
    saved_temp_path = VLMConfig::shared().app_system_temp_path;
    std::filesystem::create_directories(folder.path() / "tmp");
    VLMConfig::shared().app_file_path = (folder.path() / "Files").string();
    VLMConfig::shared().app_system_temp_path = (folder.path() / "tmp").string();
  }
  void TearDown() override {
    VLMConfig::shared().app_file_path = saved_file_path;
    VLMConfig::shared().app_system_temp_path = saved_temp_path;
    VLMTwoAccountsFixture::TearDown();
  }

  // An answer to an invitation in Alice's Inbox, its file downloaded or not.
  Info answer(Transaction& t, calendar_action answer, bool downloaded) {
    VLMThread thread = add_thread(t, alice, {folder_type::inbox});
    VLMAttachment attachment = VLMAttachment::create(t);
    attachment.set_message(thread.messages().front());
    attachment.set_name(std::string("invite.ics"));
    attachment.set_gmailAttachmentId(std::string("att-1"));
    if (downloaded) {
      // The text is encoded as base64url before it is handed over for writing. Only a file that
      // was written is flagged as downloaded, so the other variant has neither file nor flag.
      EXPECT_TRUE(VLMAttachmentUtility::write_attachment_to_disk(attachment, nova::google::base64url_encode(invitation_text)));
      attachment.set_downloaded(1);
    }
    // Remembered for stored_answer, which finds the attachment again in a later transaction.
    invitation = attachment.object_id();
    Info info = request(t, vlm_action_type::modify_calendar, alice, folder_type::inbox);
    info->attachments = refs(std::vector<VLMAttachment>{attachment});
    info->calendar_action = answer;
    return info;
  }
  // The answer and event UID stored on the invitation's record.
  std::pair<std::int16_t, std::optional<std::string>> stored_answer(Transaction& t) {
    const std::vector<VLMAction> records = VLMAttachment(t.object(invitation)).actions();
    EXPECT_EQ(records.size(), 1u);
    // The -1 is none of the answers expected in the cases (0, 1 and 3), so a missing record cannot
    // pass for one.
    if (records.empty()) return {-1, std::nullopt};
    return {records.front().attachment_calendar_action(), records.front().attachment_calendar_event_uid()};
  }

  // A request of the type given in the account's folder of that type.
  Info request(Transaction& t, vlm_action_type type, const Box& box, folder_type folder,
               const std::vector<VLMThread>& threads = {}) {
    auto info = std::make_shared<VLMRunActionInfo>(VLMShadowRef<VLMFolder>(box.folder(t, folder)));
    info->action_type = type;
    // Without threads the field stays unset, which the case with neither threads nor messages
    // depends on.
    if (!threads.empty()) info->threads = refs(threads);
    // Ids are added in the order of the request and are never cleared here; a test that builds
    // several requests clears the list itself.
    for (const VLMThread& thread : threads) made.push_back(thread.object_id());
    return info;
  }

  // Waits for the operation to finish, so its error, its result and its commit can be read as soon
  // as this returns.
  std::shared_ptr<VLMActionCreateDataOperation> create(const Info& info) {
    auto op = std::make_shared<VLMActionCreateDataOperation>();
    op->info = info;
    queue.add_operation(op);
    op->wait_until_finished();
    return op;
  }

  // The tree of the created root, or the operation's error.
  std::string created(const Info& info) {
    auto op = create(info);
    if (op->error()) return op->error()->text();
    auto shadows = op->typed_result();
    // Exactly one root is expected, however many records hang below it; the others are reached as
    // sub-actions.
    if (!shadows || shadows->size() != 1) return "not one shadow";
    return stack->perform_read([&](Transaction& t) { return record_tree(shadows->front()->action.in(t)); });
  }

  // Counts records of every kind, sub-actions included, so zero means that nothing at all was
  // kept.
  std::size_t stored_actions() {
    return stack->perform_read([](Transaction& t) { return t.count(VLMAction::request()); });
  }

  // Looks up the thread by its place in the request; at() throws if the request had fewer.
  VLMThread thread(Transaction& t, std::size_t i) const { return VLMThread(t.object(made.at(i))); }

  // The threads of the last request built, and its invitation.
  std::vector<ObjectId> made;
  ObjectId invitation;
  std::optional<std::string> saved_file_path;
  std::string saved_temp_path;
  nova::OperationQueue queue{"action-create-test"};
};

// Calls make once for each thread, so every entry is a new thread and not a copy of one.
std::vector<VLMThread> many(int n, const std::function<VLMThread()>& make) {
  std::vector<VLMThread> threads;
  for (int i = 0; i < n; ++i) threads.push_back(make());
  return threads;
}

// Each case builds a request and names the tree it must give, in the notation explained in
// RecordTree.h. The label ids can be read off the cases: L1 is the Inbox, L2 Starred, L4 Drafts,
// L5 Spam, L6 Trash, L7 Unread, L8 Important, L50 All Mail and Label_1 the generic folder.
TEST_F(ActionCreateTest, RecordTreesOfTheCommands) {
  struct Case {
    const char* name;
    std::function<Info(Transaction&)> build;
    const char* tree;
    // Optional: looks at what a tree does not show, such as the state of the messages.
    std::function<void(Transaction&)> check = nullptr;
  };
  const Case cases[] = {
      {"archiving 23 read threads: a group over chunks of 10, 10 and 3",
       [&](Transaction& t) {
         return request(t, vlm_action_type::archive, alice, folder_type::inbox,
                        many(23, [&] { return add_thread(t, alice, {folder_type::inbox}); }));
       },
       "group@alice UDYG{archive@alice/L1 t10 -[L1] UDYPH, archive@alice/L1 t10 -[L1] UDYPH, "
       "archive@alice/L1 t3 -[L1] UDYPH}"},
      {"archiving an unread thread marks it read first, at once",
       [&](Transaction& t) {
         // One unread thread with two messages. Both records say t1, as threads are counted and
         // not messages, and the read mark comes before the archiving.
         return request(t, vlm_action_type::archive, alice, folder_type::inbox,
                        {add_thread(t, alice, {folder_type::inbox}, true, 2)});
       },
       "group@alice UDYG{mark_as_read@alice/L1 t1 -[L7] UDYPH, archive@alice/L1 t1 -[L1] UDYPH}",
       [&](Transaction& t) {
         // Nothing has run the action yet, so the messages must have been changed by the creation
         // itself.
         for (const VLMMessage& m : thread(t, 0).messages()) {
           EXPECT_EQ(m.unread(), 0);
           EXPECT_FALSE(VLMMessageUtility::is_in_folder_type(m, folder_type::unread));
         }
       }},
      {"archiving one read thread: a single root",
       [&](Transaction& t) {
         // With one chunk and no companion there is nothing to group, so the record is its own
         // root and lacks the G and P flags.
         return request(t, vlm_action_type::archive, alice, folder_type::inbox,
                        {add_thread(t, alice, {folder_type::inbox})});
       },
       "archive@alice/L1 t1 -[L1] UDYH"},
      {"trashing from the unified Inbox: one share per account with its own Inbox",
       [&](Transaction& t) {
         // Alice's threads are first and third in the request and still end up in one share of
         // two. The root belongs to no account, and unlike its shares it is not undoable.
         return request(t, vlm_action_type::trash, unified, folder_type::inbox,
                        {add_thread(t, alice, {folder_type::inbox}), add_thread(t, bob, {folder_type::inbox}),
                         add_thread(t, alice, {folder_type::inbox})});
       },
       "account_group@- YGA{trash@alice/L1 t2 UDYPH, trash@bob/L1 t1 UDYPH}"},
      {"from the unified Important, Bob (no Important folder) is left out",
       [&](Transaction& t) {
         // Bob's thread comes first here and is dropped. With a single share left no account group
         // is made, and Alice's record becomes the root.
         return request(t, vlm_action_type::trash, unified, folder_type::important,
                        {add_thread(t, bob, {folder_type::inbox}),
                         add_thread(t, alice, {folder_type::inbox, folder_type::important})});
       },
       "trash@alice/L8 t1 UDYH"},
      {"unified and typed labels resolve per account",
       [&](Transaction& t) {
         Info info = request(t, vlm_action_type::modify_label, unified, folder_type::inbox,
                             {add_thread(t, alice, {folder_type::inbox}), add_thread(t, bob, {folder_type::inbox})});
         // A unified folder is replaced by the folder of that type in each account, here L2 for
         // both.
         info->folders_add = refs(std::vector<VLMFolder>{unified.folder(t, folder_type::starred)});
         // Folders given by type are looked up per account as well. Bob has no Important, so his
         // share removes L1 alone while Alice's removes L1 and L8.
         info->folders_remove_type = Types{folder_type::inbox, folder_type::important};
         return info;
       },
       "account_group@- YGA{modify_label@alice/L1 t1 +[L2] -[L1,L8] UDYPH, modify_label@bob/L1 t1 +[L2] -[L1] UDYPH}"},
      {"starring moves the messages into Starred at once and hides nothing",
       [&](Transaction& t) {
         // The thread is already read, so no companion record is made. The tree has no H, since a
         // starred thread stays in the list.
         return request(t, vlm_action_type::mark_as_starred, alice, folder_type::inbox,
                        {add_thread(t, alice, {folder_type::inbox}, false, 2)});
       },
       "mark_as_starred@alice/L1 t1 +[L2] UDY",
       [&](Transaction& t) {
         for (const VLMMessage& m : thread(t, 0).messages()) {
           EXPECT_EQ(m.starred(), 1);
           EXPECT_TRUE(VLMMessageUtility::is_in_folder_type(m, folder_type::starred));
         }
         // Confirms the missing H flag on the row itself: it is still shown in the Inbox.
         EXPECT_EQ(VLMThreadUtility::get_thread_sort(thread(t, 0), alice.folder(t, folder_type::inbox)).action_removed(), 0);
       }},
      {"moving to the Inbox from Spam removes Spam",
       [&](Transaction& t) {
         Info info = request(t, vlm_action_type::move_to_inbox, alice, folder_type::spam,
                             {add_thread(t, alice, {folder_type::spam})});
         // The request asks to remove the generic label, but the tree has L5: leaving Spam
         // replaces the folders asked for.
         info->folders_remove = refs(std::vector<VLMFolder>{alice.folder(t, folder_type::generic)});
         return info;
       },
       "move_to_inbox@alice/L5 t1 +[L1] -[L5] UDYH"},
      {"moving to the Inbox from All Mail removes what was asked",
       [&](Transaction& t) {
         Info info = request(t, vlm_action_type::move_to_inbox, alice, folder_type::all_mail,
                             {add_thread(t, alice, {folder_type::generic})});
         // The same wish as in the Spam case, this time honoured: Label_1 is removed and All Mail
         // itself is not.
         info->folders_remove = refs(std::vector<VLMFolder>{alice.folder(t, folder_type::generic)});
         return info;
       },
       "move_to_inbox@alice/L50 t1 +[L1] -[Label_1] UDYH"},
      {"in Drafts a thread stands for its live draft messages",
       [&](Transaction& t) {
         // The thread is unread and holds an Inbox message and three drafts. Only two drafts
         // count, because the third is marked as deleted locally; the record names messages (m2)
         // and no thread, and no read mark is added.
         VLMThread thread = add_thread(t, alice, {folder_type::inbox}, true);
         add_message(t, alice, thread, {folder_type::draft}, true, "r1");
         add_message(t, alice, thread, {folder_type::draft}, true, "r2");
         add_message(t, alice, thread, {folder_type::draft}, true, "r3").set_local_deleted_draft(1);
         return request(t, vlm_action_type::trash, alice, folder_type::draft, {thread});
       },
       "trash@alice/L4 m2 UDYH"},
      {"drafts never uploaded are uploaded first and the next record reloads",
       [&](Transaction& t) {
         // Two of the three drafts have no id of their own and get an upload record each; the one
         // marked "uploaded" gets none. The archiving that follows carries N, so that it is
         // updated before it runs.
         VLMThread thread = add_thread(t, alice, {folder_type::inbox});
         add_message(t, alice, thread, {folder_type::draft}, true);
         add_message(t, alice, thread, {folder_type::draft}, true);
         add_message(t, alice, thread, {folder_type::draft}, true, "uploaded");
         return request(t, vlm_action_type::archive, alice, folder_type::inbox, {thread});
       },
       "group@alice UDYG{update_draft@alice YP, update_draft@alice YP, archive@alice/L1 t1 -[L1] UDYPHN}",
       [&](Transaction& t) {
         // The thread hangs on the archiving record, not on the uploads, so the way to them leads
         // through its parent, the group.
         for (const VLMAction& upload : thread(t, 0).actions().front().parent_action().sub_actions()) {
           // The group also contains the archiving record, which has no draft to check.
           if (upload.action_type() != "action_update_draft") continue;
           EXPECT_EQ(upload.draft_include_attachments(), 1);
           EXPECT_EQ(upload.draft_delete_local(), 1);
           EXPECT_TRUE(upload.draft().draft_gmailMessageId().value_or("").empty());
         }
       }},
      {"after uploads the mark-as-read companion is the one that reloads",
       [&](Transaction& t) {
         // An unread thread with a draft not yet uploaded needs both an upload and a read mark. N
         // goes only to the first record after the uploads, here mark_as_read, and the trashing
         // has none.
         VLMThread thread = add_thread(t, alice, {folder_type::inbox}, true);
         add_message(t, alice, thread, {folder_type::draft}, true);
         return request(t, vlm_action_type::trash, alice, folder_type::inbox, {thread});
       },
       "group@alice UDYG{update_draft@alice YP, mark_as_read@alice/L1 t1 -[L7] UDYPHN, trash@alice/L1 t1 UDYPH}"},
      {"emptying a folder: one record with the folder and nothing else",
       [&](Transaction& t) {
         // The thread is in the request, yet the tree has no count: the folder alone, in the list
         // of removed ones, says what is emptied. The thread stays unread, so no read mark is made
         // either.
         return request(t, vlm_action_type::clean_all, alice, folder_type::trash,
                        {add_thread(t, alice, {folder_type::trash}, true)});
       },
       "clean_all@alice -[L6]",
       [&](Transaction& t) { EXPECT_EQ(thread(t, 0).messages().front().unread(), 1); }},
      {"an invitation answered none: the answer 0 and no event",
       [&](Transaction& t) { return answer(t, calendar_action::none, true); }, "modify_calendar@alice",
       [&](Transaction& t) { EXPECT_EQ(stored_answer(t), std::make_pair(std::int16_t{0}, std::optional<std::string>())); }},
      {"an invitation accepted: the answer and the UID of its first event",
       [&](Transaction& t) { return answer(t, calendar_action::accept, true); }, "modify_calendar@alice",
       [&](Transaction& t) {
         // Accepting is stored as 1. The file holds two events, and the UID is that of the first.
         EXPECT_EQ(stored_answer(t), std::make_pair(std::int16_t{1}, std::optional<std::string>("first-event@example.com")));
       }},
      {"an invitation not downloaded has no event to name",
       [&](Transaction& t) { return answer(t, calendar_action::maybe, false); }, "modify_calendar@alice",
       [&](Transaction& t) { EXPECT_EQ(stored_answer(t), std::make_pair(std::int16_t{3}, std::optional<std::string>())); }},
      {"emptying a unified folder keeps it whole",
       [&](Transaction& t) { return request(t, vlm_action_type::archive_all, unified, folder_type::spam); },
       "archive_all@all -[U5]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each check counts its threads from 0, so ids of the previous case must not remain.
    made.clear();
    // The request is complete and its transaction over before the operation starts to read the
    // threads.
    const Info info = stack->perform_sync(c.build);
    EXPECT_EQ(created(info), c.tree);
    if (c.check) stack->perform_read(c.check);
  }
}

// Twenty-three threads need three archiving records, but the list must see a single change. One
// more thread stays behind to show that only the requested rows go.
TEST_F(ActionCreateTest, ArchivingTakesTheRowsOutOfTheInboxListInTheCreationsCommit) {
  const Info info = stack->perform_sync([&](Transaction& t) {
    add_thread(t, alice, {folder_type::inbox});  // stays
    return request(t, vlm_action_type::archive, alice, folder_type::inbox,
                   many(23, [&] { return add_thread(t, alice, {folder_type::inbox, folder_type::generic}); }));
  });
  // Delivers the 24 insertions first, so that the next delivery holds nothing but what the
  // creation changed.
  deliver_inbox_changes();
  ASSERT_EQ(inbox_shown.size(), 24u);

  const auto op = create(info);
  ASSERT_FALSE(op->error()) << op->error()->text();
  // One delivery for all three chunks: the 23 rows leave together, and 24 become 1.
  EXPECT_EQ(deliver_inbox_changes(), 1);
  EXPECT_EQ(inbox_shown.size(), 1u);
  stack->perform_read([&](Transaction& t) {
    for (std::size_t i = 0; i < made.size(); ++i) {
      const VLMThread archived = thread(t, i);
      // The row is hidden in the folder being archived from. The same thread keeps its rows in the
      // generic label and in All Mail.
      EXPECT_EQ(VLMThreadUtility::get_thread_sort(archived, alice.folder(t, folder_type::inbox)).action_removed(), 1);
      EXPECT_EQ(VLMThreadUtility::get_thread_sort(archived, alice.folder(t, folder_type::generic)).action_removed(), 0);
      EXPECT_EQ(VLMThreadUtility::get_thread_sort(archived, alice.folder(t, folder_type::all_mail)).action_removed(), 0);
    }
  });
}

// Bob has no Important folder, so a request from the unified Important with only his thread loses
// its one share. The test looks first at the bare record and then at the whole operation.
TEST_F(ActionCreateTest, WithNoAccountShareLeftTheRecordIsBareAndCannotBeHandedOut) {
  nova::test::LogCapture log;
  const Info info = stack->perform_sync([&](Transaction& t) {
    return request(t, vlm_action_type::trash, unified, folder_type::important,
                   {add_thread(t, bob, {folder_type::inbox})});
  });
  stack->perform_sync([&](Transaction& t) {
    // Calls the record building directly, without the operation around it, so the bare record can
    // be seen: no account, no counts and no flags.
    EXPECT_EQ(record_tree(VLMActionCreateDataOperation::create_records(*info, t)), "trash@-");
    // Removed again, so that the count at the end speaks only of what the operation left.
    t.delete_object(VLMAction::fetch_one(t, VLMAction::request()).object());
  });
  // The log has to be captured from before the records are built, as the missing shares are
  // reported there and not as an error.
  EXPECT_NE(log.text().find("no account_actions for action"), std::string::npos);

  // A record without an account has no shadow, so the creation fails and keeps nothing.
  const auto op = create(info);
  ASSERT_TRUE(op->error());
  EXPECT_TRUE(op->error()->is(action_error::missing_account));
  EXPECT_EQ(stored_actions(), 0u);
}

// Each request lacks one thing it needs. The operation must report the matching error, give no
// result and leave no record behind.
TEST_F(ActionCreateTest, ARequestMissingWhatItNamesFailsAndCommitsNothing) {
  struct Case {
    const char* name;
    std::function<Info(Transaction&)> build;
    VLMError error;
  };
  const Case cases[] = {
      {"no request", [](Transaction&) { return Info(); }, action_error::missing_run_action_info},
      {"neither threads nor messages",
       [&](Transaction& t) { return request(t, vlm_action_type::archive, alice, folder_type::inbox); },
       action_error::missing_threads_messages},
      {"threads no longer stored",
       [&](Transaction& t) {
         VLMThread gone = add_thread(t, alice, {folder_type::inbox});
         // The request is built while the thread still exists, so afterwards it refers to
         // something that has been deleted.
         Info info = request(t, vlm_action_type::archive, alice, folder_type::inbox, {gone});
         for (const VLMMessage& m : gone.messages()) t.delete_object(m.object());
         t.delete_object(gone.object());
         return info;
       },
       action_error::missing_threads_messages},
      {"no current folder",
       [&](Transaction& t) {
         Info info = request(t, vlm_action_type::archive, alice, folder_type::inbox,
                             {add_thread(t, alice, {folder_type::inbox})});
         // Replaces the folder set by request with an empty reference; the threads stay valid, so
         // the folder is the only thing missing.
         info->current_folder = VLMShadowRef<VLMFolder>();
         return info;
       },
       action_error::missing_current_folder},
      {"an answer without its invitation",
       [&](Transaction& t) {
         Info info = request(t, vlm_action_type::modify_calendar, alice, folder_type::inbox);
         // The list is present but empty, which must count as no invitation.
         info->attachments = VLMRunActionInfo::Refs<VLMAttachment>{};
         return info;
       },
       data_error::missing_attachment},
      {"a draft command without its draft",
       [&](Transaction& t) { return request(t, vlm_action_type::send_draft, alice, folder_type::draft); },
       draft_error::missing_draft},
      {"a draft command naming a draft not stored",
       [&](Transaction& t) {
         Info info = request(t, vlm_action_type::delete_draft, alice, folder_type::draft);
         info->draft_info = std::make_shared<VLMLocalMessageInfo>();
         // No stored draft has this id, and the error is the same as for a request with no draft
         // at all.
         info->draft_info->draft_guid = "2F1E6C1A-0000-4000-8000-000000000000";
         return info;
       },
       draft_error::missing_draft},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Info info = stack->perform_sync(c.build);
    const auto op = create(info);
    ASSERT_TRUE(op->error());
    // Compares the exact error, so a request that fails for some other reason does not pass.
    EXPECT_EQ(*op->error(), c.error) << op->error()->text();
    EXPECT_FALSE(op->result().has_value());
    // The cases share one store, so a record left by any earlier case would show up here too.
    EXPECT_EQ(stored_actions(), 0u);
  }
  // Checks the rows of all threads once the cases are done: a failed command must not have hidden
  // any of them.
  stack->perform_read([&](Transaction& t) {
    for (const VLMThreadSort& row : VLMThreadSort::fetch(t, VLMThreadSort::request())) EXPECT_EQ(row.action_removed(), 0);
  });
}

}  // namespace
