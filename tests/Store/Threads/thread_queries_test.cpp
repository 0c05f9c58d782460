/*
 * Checks the read side of VLMThreadUtility: yes or no questions about a selection of threads, the
 * messages, folders and attachments of a thread, and the row that belongs to a folder. Where a
 * query reads stored folder sets or rows, the test runs refresh_thread first, because building
 * messages does not fill them. Much of the checking is about the edges: empty selections, empty
 * handles, filter values outside the known ones, and what a query falls back on when nothing fits.
 */
#include "ThreadFixture.h"

#include "support/LogCapture.h"

namespace {

class ThreadQueriesTest : public VLMStoreFixture {};

// The questions with "all" in their name need every thread to fit, the others a single one. An
// empty selection therefore answers true to the first kind and false to the second.
TEST_F(ThreadQueriesTest, SelectionTests) {
  stack->perform_sync([&](Transaction& t) {
    Mailbox box = Mailbox::make(t);
    VLMThread in_drafts = box.thread(t);
    box.message(t, in_drafts, 100, {box[folder_type::draft]}, true);
    VLMThread in_inbox = box.thread(t);
    box.message(t, in_inbox, 100, {box[folder_type::inbox], box[folder_type::unread]});
    for (const VLMThread& thread : {in_drafts, in_inbox}) VLMThreadUtility::refresh_thread(thread, t);

    EXPECT_TRUE(VLMThreadUtility::threads_in_drafts({in_drafts, in_inbox}));
    EXPECT_FALSE(VLMThreadUtility::threads_all_in_drafts({in_drafts, in_inbox}));
    EXPECT_FALSE(VLMThreadUtility::threads_in_drafts({}));
    EXPECT_TRUE(VLMThreadUtility::threads_all_in_drafts({}));
    EXPECT_TRUE(VLMThreadUtility::threads_all_trash({}));
    EXPECT_TRUE(VLMThreadUtility::threads_all_spam({}));
    EXPECT_TRUE(VLMThreadUtility::threads_in_inbox({in_drafts, in_inbox}));
    EXPECT_FALSE(VLMThreadUtility::threads_in_starred({in_drafts, in_inbox}));

    EXPECT_TRUE(VLMThreadUtility::is_unread({in_inbox}));
    EXPECT_FALSE(VLMThreadUtility::is_unread({in_drafts}));
    // An empty selection is not unread, so is_unread does not follow the "all" questions here.
    EXPECT_FALSE(VLMThreadUtility::is_unread({}));
    VLMMessage unread_message = in_inbox.messages().front();
    // A thread counts as unread through its unread folder, while for the message the mark is set
    // directly. Each passes alone, but a list that mixes the two kinds gives false.
    unread_message.set_unread(1);
    EXPECT_TRUE(VLMThreadUtility::is_unread({unread_message}));
    EXPECT_FALSE(VLMThreadUtility::is_unread({in_inbox, unread_message}));  // mixed

    VLMMessage draft = in_drafts.messages().front();
    EXPECT_TRUE(VLMThreadUtility::thread_has_local_draft(in_drafts, local_draft_filter::any));
    EXPECT_FALSE(VLMThreadUtility::thread_has_local_draft(in_drafts, local_draft_filter::editing));
    // A value outside the enum acts like any: the draft is not being edited, so editing has just
    // given false, yet 9 finds it.
    EXPECT_TRUE(VLMThreadUtility::thread_has_local_draft(in_drafts, static_cast<local_draft_filter>(9)));
    draft.set_local_editing_draft(1);
    EXPECT_TRUE(VLMThreadUtility::threads_have_local_draft({in_inbox, in_drafts}, local_draft_filter::editing));
    EXPECT_FALSE(VLMThreadUtility::thread_has_local_draft(in_drafts, local_draft_filter::not_editing));

    // Only the draft counts, since the Inbox thread has no local draft. Once it carries a Gmail
    // message id for the draft it is taken as synced and drops out of the list.
    EXPECT_EQ(VLMThreadUtility::get_unsynced_local_drafts({in_inbox, in_drafts}).size(), 1u);
    VLMLocalMessage::cast(draft.object()).set_draft_gmailMessageId(std::string("r123"));
    EXPECT_TRUE(VLMThreadUtility::get_unsynced_local_drafts({in_inbox, in_drafts}).empty());

    draft.set_local_deleted_draft(1);
    EXPECT_FALSE(VLMThreadUtility::thread_has_local_draft(in_drafts, local_draft_filter::any));
    EXPECT_FALSE(VLMThreadUtility::threads_all_trash({in_drafts}));
    // With its one draft deleted the thread has no live message, which gives true for spam and
    // false for trash. No refresh runs after the deletion, so the answer follows the messages and
    // not the flags stored earlier.
    EXPECT_TRUE(VLMThreadUtility::threads_all_spam({in_drafts}));
  });
}

// Drafts are returned for the drafts folder and kept out of the Inbox list. Asking without a
// folder also leaves them out as long as the thread has a received message.
TEST_F(ThreadQueriesTest, FolderMessagesSeparateDrafts) {
  nova::test::LogCapture logs;
  stack->perform_sync([&](Transaction& t) {
    Mailbox box = Mailbox::make(t);
    VLMThread thread = box.thread(t);
    VLMMessage received = box.message(t, thread, 100, {box[folder_type::inbox]});
    VLMMessage draft = box.message(t, thread, 200, {box[folder_type::draft]}, true);
    using List = std::vector<VLMMessage>;
    EXPECT_EQ(VLMThreadUtility::get_folder_messages(thread, box[folder_type::inbox]), List{received});
    EXPECT_EQ(VLMThreadUtility::get_folder_messages(thread, box[folder_type::draft]), List{draft});
    EXPECT_EQ(VLMThreadUtility::get_folder_messages(thread, VLMFolder{}), List{received});

    VLMThread drafts_only = box.thread(t);
    VLMMessage d1 = box.message(t, drafts_only, 300, {box[folder_type::draft]}, true);
    VLMMessage d2 = box.message(t, drafts_only, 250, {box[folder_type::draft]}, true);
    // Nothing but drafts is left, so they are returned even for the Inbox, sorted by date: 250
    // comes before 300 although it was made second. The extra parentheses keep the comma in the
    // braces from splitting the macro's arguments.
    EXPECT_EQ(VLMThreadUtility::get_folder_messages(drafts_only, box[folder_type::inbox]), (List{d2, d1}));

    // A message in no folder is left out, unless nothing else fits.
    VLMThread lost = box.thread(t);
    VLMMessage nowhere = box.message(t, lost, 100, {});
    VLMMessage inbox = box.message(t, lost, 200, {box[folder_type::inbox]});
    EXPECT_EQ(VLMThreadUtility::get_folder_messages(lost, box[folder_type::inbox]), List{inbox});
    inbox.set_folders({});
    EXPECT_EQ(VLMThreadUtility::get_folder_messages(lost, box[folder_type::inbox]), (List{nowhere, inbox}));
  });
  // The logged entry is the one for the message at 100, which never had a folder. Capturing starts
  // before the transaction so that the text is there to search.
  EXPECT_NE(logs.text().find("missing folders VLM local_draft:0 sub:message at 100 [] "), std::string::npos);
}

// Both threads are in the Inbox, which is counted once, so the union is Inbox and two labels. In
// the sorted list the Inbox comes first whatever order the folders were added in, and the labels
// follow by name.
TEST_F(ThreadQueriesTest, FoldersAndRows) {
  stack->perform_sync([&](Transaction& t) {
    Mailbox box = Mailbox::make(t);
    VLMThread a = box.thread(t);
    box.message(t, a, 100, {box.label, box[folder_type::inbox], box.label2});
    VLMThread b = box.thread(t);
    box.message(t, b, 100, {box[folder_type::inbox]});
    for (const VLMThread& thread : {a, b}) VLMThreadUtility::refresh_thread(thread, t);

    EXPECT_EQ(VLMThreadUtility::get_threads_folders({a, b}).size(), 3u);
    const std::vector<VLMFolder> sorted = VLMThreadUtility::get_sorted_folders(a);
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0], box[folder_type::inbox]);
    EXPECT_EQ(sorted[1], box.label2);  // "Home" before "Work"
    EXPECT_EQ(sorted[2], box.label);

    // The unified account's Inbox stands for the thread's own account's Inbox.
    VLMAccount unified = VLMAccount::create(t);
    unified.set_accountType(raw_value(account_type::all));
    VLMFolder unified_inbox = Mailbox::make_folder(t, unified, folder_type::inbox, "INBOX");
    VLMFolder unified_important = Mailbox::make_folder(t, unified, folder_type::important, "IMPORTANT");
    // The match goes by folder type, as the unified Inbox is a different object from the one the
    // thread is in. The thread is in no important folder, so that lookup gives an empty row and
    // not some other one.
    EXPECT_EQ(VLMThreadUtility::get_thread_sort(a, unified_inbox), row_of(a, box[folder_type::inbox]));
    EXPECT_FALSE(VLMThreadUtility::get_thread_sort(a, unified_important));
    EXPECT_FALSE(VLMThreadUtility::get_thread_sort(a, VLMFolder{}));
    EXPECT_EQ(VLMThreadUtility::get_last_message(a, box.label), a.messages().front());
    EXPECT_EQ(VLMThreadUtility::get_last_message(a, VLMFolder{}), a.messages().front());
    // An empty thread gives an empty message, so a caller has to test the result before using it.
    EXPECT_FALSE(VLMThreadUtility::get_last_message(VLMThread{}, VLMFolder{}));
  });
}

TEST_F(ThreadQueriesTest, AttachmentFilters) {
  stack->perform_sync([&](Transaction& t) {
    Mailbox box = Mailbox::make(t);
    VLMThread thread = box.thread(t);
    VLMMessage m = box.message(t, thread, 100, {box[folder_type::inbox]});
    // One attachment for each combination of the two marks, so a filter on one mark keeps two of
    // the four and filters on both keep one.
    for (auto [external, downloaded] : std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}) {
      VLMAttachment attachment = VLMAttachment::create(t);
      attachment.set_external(external);
      attachment.set_downloaded(downloaded);
      attachment.set_message(m);
    }
    struct Case {
      int external, downloaded;
      std::size_t expected;
    };
    // In either filter 0 accepts everything, while 1 and 2 each pick one half: 1/0 gives 2 and 1/1
    // gives 1. An unknown value such as 7 filters nothing, so 7/0 gives all 4.
    for (const Case& c : std::vector<Case>{{0, 0, 4}, {1, 0, 2}, {2, 0, 2}, {1, 1, 1}, {2, 2, 1}, {7, 0, 4}}) {
      SCOPED_TRACE(std::to_string(c.external) + "/" + std::to_string(c.downloaded));
      EXPECT_EQ(VLMThreadUtility::get_attachments(thread, c.external, c.downloaded).size(), c.expected);
    }
  });
}

}  // namespace
