/*
 * Runs sort_thread on small threads with known dates and checks the rows it leaves: one for a
 * folder that holds messages, plus one for All Mail. A row names its newest message and, as the
 * inverse, its oldest, with their dates. A sort starts from the rows the last sort left, so the
 * number of sort calls in a test matters, and a second call often settles what the first began.
 * The day_number tests stand apart: they turn an instant into the local calendar day, written as
 * one number.
 */
#include "ThreadFixture.h"

#include "support/LogCapture.h"

#include <thread>

namespace {

class SortThreadTest : public VLMStoreFixture {};

// The Inbox holds the messages at 100 and 200, the label those at 200 and 300, so three rows come
// out: Inbox, label and All Mail. The Inbox row ends on 200 although the thread has a message at
// 300, because a folder row looks only at messages in its folder.
TEST_F(SortThreadTest, RowPerFolderPlusAllMail) {
  stack->perform_sync([&](Transaction& t) {
    Mailbox box = Mailbox::make(t);
    VLMThread thread = box.thread(t);
    VLMMessage old_inbox = box.message(t, thread, 100, {box[folder_type::inbox]});
    VLMMessage labelled = box.message(t, thread, 200, {box[folder_type::inbox], box.label});
    VLMMessage newest = box.message(t, thread, 300, {box.label});
    VLMSortThreadUtility::sort_thread(thread, t);

    ASSERT_EQ(thread.sort_threads_count(), 3u);
    VLMThreadSort inbox = row_of(thread, box[folder_type::inbox]);
    ASSERT_TRUE(inbox);
    EXPECT_EQ(inbox.message(), labelled);
    EXPECT_EQ(inbox.date(), at(200));
    // The internal date lies one second after the date, so 201 shows that the row took over the
    // internal date and not the date twice.
    EXPECT_EQ(inbox.internal_date(), at(201));
    EXPECT_EQ(inbox.day(), VLMSortThreadUtility::day_number(at(200)));
    // A new row names the newest as its inverse too; the next run moves the inverse back.
    EXPECT_EQ(inbox.inverse_message(), labelled);
    EXPECT_EQ(row_of(thread, box.label).message(), newest);
    VLMThreadSort all = row_of(thread, box[folder_type::all_mail]);
    ASSERT_TRUE(all);
    // The All Mail row covers the whole thread, 100 to 300, and has the oldest message as its
    // inverse after a single sort, unlike a new folder row. Its internal date stays empty.
    EXPECT_EQ(all.message(), newest);
    EXPECT_EQ(all.inverse_message(), old_inbox);
    EXPECT_FALSE(all.internal_date());

    VLMSortThreadUtility::sort_thread(thread, t);
    // The row was fetched before this sort and is not fetched again: the handle shows the stored
    // row as it is now. The inverse has gone from 200 back to 100 here, and from 300 back to 200
    // for the label.
    EXPECT_EQ(inbox.inverse_message(), old_inbox);
    EXPECT_EQ(inbox.inverse_date(), at(100));
    EXPECT_EQ(inbox.inverse_internal_date(), at(101));
    EXPECT_EQ(row_of(thread, box.label).inverse_message(), labelled);

  });
}

// One message that arrives at the given second in a row settled on 100 and 200. The two flags say
// which end of the row it takes over, if either.
struct ArrivalCase {
  const char* name;
  std::int64_t seconds;
  bool moves_message;
  bool moves_inverse;
};

// The message moves only for a date above 200 and the inverse only for one below 100: 201 moves
// the first, 99 the second, 150 neither. On a tie the row keeps the message it has, so equal dates
// do not make it switch.
TEST_F(SortThreadTest, ArrivalComparisonsAreStrict) {
  const std::vector<ArrivalCase> cases = {
      {"same date as the row's message", 200, false, false},
      {"newer", 201, true, false},
      {"between", 150, false, false},
      {"same date as the inverse", 100, false, false},
      {"older than the inverse", 99, false, true},
  };
  stack->perform_sync([&](Transaction& t) {
    Mailbox box = Mailbox::make(t);
    for (const ArrivalCase& c : cases) {
      SCOPED_TRACE(c.name);
      // A thread of its own for each case keeps one arrival out of the rows of the next case.
      VLMThread thread = box.thread(t);
      VLMMessage first = box.message(t, thread, 100, {box[folder_type::inbox]});
      VLMMessage second = box.message(t, thread, 200, {box[folder_type::inbox]});
      VLMSortThreadUtility::sort_thread(thread, t);
      // After the first sort the inverse of the new row is still the message at 200, so without
      // this second call the check for first below would fail.
      VLMSortThreadUtility::sort_thread(thread, t);
      VLMThreadSort inbox = row_of(thread, box[folder_type::inbox]);
      ASSERT_EQ(inbox.message(), second);
      ASSERT_EQ(inbox.inverse_message(), first);

      VLMMessage arrival = box.message(t, thread, c.seconds, {box[folder_type::inbox]});
      VLMSortThreadUtility::sort_thread(thread, t);
      EXPECT_EQ(inbox.message(), c.moves_message ? arrival : second);
      EXPECT_EQ(inbox.date(), at(c.moves_message ? c.seconds : 200));
      EXPECT_EQ(inbox.inverse_message(), c.moves_inverse ? arrival : first);
      EXPECT_EQ(inbox.inverse_date(), at(c.moves_inverse ? c.seconds : 100));
    }

  });
}

// Both messages leave the label, so no message of the thread is left in it and its row goes. The
// Inbox still holds a, which keeps that row, and All Mail makes two.
TEST_F(SortThreadTest, LeavingFoldersDeletesRowsButNeverMovesARowBack) {
  stack->perform_sync([&](Transaction& t) {
    Mailbox box = Mailbox::make(t);
    VLMThread thread = box.thread(t);
    VLMMessage a = box.message(t, thread, 100, {box[folder_type::inbox], box.label});
    VLMMessage b = box.message(t, thread, 200, {box[folder_type::inbox], box.label});
    VLMSortThreadUtility::sort_thread(thread, t);

    a.remove_from_folders(box.label);
    b.remove_from_folders(box.label);
    b.remove_from_folders(box[folder_type::inbox]);
    VLMSortThreadUtility::sort_thread(thread, t);
    EXPECT_FALSE(row_of(thread, box.label));
    VLMThreadSort inbox = row_of(thread, box[folder_type::inbox]);
    ASSERT_TRUE(inbox);
    // b left the Inbox but the row stays on it: the newest pass only moves forward.
    EXPECT_EQ(inbox.message(), b);
    EXPECT_EQ(inbox.date(), at(200));
    EXPECT_TRUE(row_of(thread, box[folder_type::all_mail]));
    EXPECT_EQ(thread.sort_threads_count(), 2u);

  });
}

// Rows start without a trigger date. Entering the unread folder stamps the Inbox, unread and All
// Mail rows alike; leaving it deletes the unread row and stamps the two that remain.
TEST_F(SortThreadTest, EnteringOrLeavingUnreadTouchesEveryRow) {
  stack->perform_sync([&](Transaction& t) {
    Mailbox box = Mailbox::make(t);
    VLMThread thread = box.thread(t);
    VLMMessage m = box.message(t, thread, 100, {box[folder_type::inbox]});
    VLMSortThreadUtility::sort_thread(thread, t);
    for (const VLMThreadSort& row : thread.sort_threads()) EXPECT_FALSE(row.trigger_date());

    advance(std::chrono::seconds(1));
    m.add_to_folders(box[folder_type::unread]);
    VLMSortThreadUtility::sort_thread(thread, t);
    ASSERT_EQ(thread.sort_threads_count(), 3u);
    for (const VLMThreadSort& row : thread.sort_threads()) EXPECT_EQ(row.trigger_date(), t.now());

    // The clock has to move first, or the stamps from entering unread would equal the ones
    // expected after leaving it.
    advance(std::chrono::seconds(1));
    m.remove_from_folders(box[folder_type::unread]);
    VLMSortThreadUtility::sort_thread(thread, t);
    ASSERT_EQ(thread.sort_threads_count(), 2u);
    for (const VLMThreadSort& row : thread.sort_threads()) EXPECT_EQ(row.trigger_date(), t.now());

    // A change elsewhere touches nothing.
    const auto before = t.now();
    advance(std::chrono::seconds(1));
    m.add_to_folders(box.label);
    VLMSortThreadUtility::sort_thread(thread, t);
    EXPECT_EQ(row_of(thread, box[folder_type::inbox]).trigger_date(), before);
    // The label row was made by this sort, and being new does not give a row a trigger date.
    EXPECT_FALSE(row_of(thread, box.label).trigger_date());

  });
}

// The Inbox row stands on b when b is unlinked, so the next sort meets a row without a message.
// That one call logs it, drops the row and makes a new one from what is left, which puts it on a.
TEST_F(SortThreadTest, DetachedRowIsDeletedAndRecreated) {
  nova::test::LogCapture logs;
  stack->perform_sync([&](Transaction& t) {
    Mailbox box = Mailbox::make(t);
    VLMThread thread = box.thread(t);
    VLMMessage a = box.message(t, thread, 100, {box[folder_type::inbox]});
    VLMMessage b = box.message(t, thread, 200, {box[folder_type::inbox]});
    VLMSortThreadUtility::sort_thread(thread, t);
    // What deleting b does before the next sort: its rows lose it and it leaves the thread.
    VLMMessageUtility::unlink_sort_rows(b);
    b.set_folders({});
    b.set_thread(VLMThread{});
    VLMSortThreadUtility::sort_thread(thread, t);
    VLMThreadSort inbox = row_of(thread, box[folder_type::inbox]);
    ASSERT_TRUE(inbox);
    EXPECT_EQ(inbox.message(), a);
    EXPECT_EQ(row_of(thread, box[folder_type::all_mail]).message(), a);

  });
  EXPECT_NE(logs.text().find("missing folder message in sort_thread"), std::string::npos);
}

// The message stays in the thread while its folders are cleared. From then on the row count
// alternates over the sorts, 0, 1, 0, so an All Mail row alone does not prove that a thread has
// folders.
TEST_F(SortThreadTest, ThreadWithoutFoldersKeepsNoRows) {
  stack->perform_sync([&](Transaction& t) {
    Mailbox box = Mailbox::make(t);
    VLMThread thread = box.thread(t);
    VLMMessage m = box.message(t, thread, 100, {box[folder_type::inbox]});
    VLMSortThreadUtility::sort_thread(thread, t);
    m.set_folders({});
    VLMSortThreadUtility::sort_thread(thread, t);
    // The folder row goes; the All Mail row is then the only row and goes too.
    EXPECT_EQ(thread.sort_threads_count(), 0u);
    // A sort of a thread without rows creates the All Mail row; the next deletes it again.
    VLMSortThreadUtility::sort_thread(thread, t);
    EXPECT_EQ(thread.sort_threads_count(), 1u);
    VLMSortThreadUtility::sort_thread(thread, t);
    EXPECT_EQ(thread.sort_threads_count(), 0u);

  });
}

// The draft is still in its folder when the sort runs; the deleted mark is what keeps the folder
// from getting a row.
TEST_F(SortThreadTest, DeletedLocalDraftCountsForNoRow) {
  stack->perform_sync([&](Transaction& t) {
    Mailbox box = Mailbox::make(t);
    VLMThread thread = box.thread(t);
    VLMMessage draft = box.message(t, thread, 100, {box[folder_type::draft]}, true);
    draft.set_local_deleted_draft(1);
    VLMSortThreadUtility::sort_thread(thread, t);
    EXPECT_FALSE(row_of(thread, box[folder_type::draft]));

  });
}

// The false argument makes a mailbox without an All Mail folder, so one Inbox message gives one
// row instead of two.
TEST_F(SortThreadTest, AccountWithoutAllMailGetsNoAllMailRow) {
  stack->perform_sync([&](Transaction& t) {
    Mailbox box = Mailbox::make(t, false);
    VLMThread thread = box.thread(t);
    box.message(t, thread, 100, {box[folder_type::inbox]});
    VLMSortThreadUtility::sort_thread(thread, t);
    EXPECT_EQ(thread.sort_threads_count(), 1u);

  });
}

// A missing date gives 0, which cannot be mistaken for a day, since days are written as year *
// 10000 + month * 100 + day.
TEST(DayNumberTest, UsesTheLocalCalendarDay) {
  EXPECT_EQ(VLMSortThreadUtility::day_number(std::nullopt), 0);
  nova::test::ScopedEnvironment environment;
  environment.set("TZ", "America/New_York");
  tzset();
  // 2025-12-31 23:30 in New York is already 2026-01-01 in UTC. A fresh thread makes its own
  // formatter in the zone now current.
  const auto late = nova::data::date_from_stored(1767241800LL * 1'000'000);
  std::int32_t day = 0;
  // The join comes before day is read, so the write made through the reference in the other thread
  // is complete.
  std::thread([&] { day = VLMSortThreadUtility::day_number(late); }).join();
  EXPECT_EQ(day, 20251231);
}

// The local day on either side of midnight and of the clock changes, in zones whose offsets
// are whole hours, half hours and a half-hour summer time; one thread goes through the zones,
// so each zone change is followed by the formatter it keeps.
TEST(DayNumberTest, LocalDayAcrossMidnightAndClockChanges) {
  struct Case {
    const char* zone;
    std::int64_t seconds;  // since 1970, UTC
    std::int32_t day;
  };
  // In New York 10 March has 23 hours and 3 November has 25, so counting 24 hours from midnight
  // would miss the next one by an hour. Neighbours such as 1710129599 and 1710129600 are one
  // second apart and fall on different days.
  const Case cases[] = {
      {"America/New_York", 1710053999, 20240310},  // 01:59:59 EST, the clocks then go forward
      {"America/New_York", 1710054000, 20240310},  // 03:00 EDT
      {"America/New_York", 1710129599, 20240310},  // 23:59:59 EDT
      {"America/New_York", 1710129600, 20240311},  // midnight EDT
      {"America/New_York", 1730611800, 20241103},  // 01:30 EDT, before the clocks go back
      {"America/New_York", 1730615400, 20241103},  // 01:30 EST, the same hour again
      {"America/New_York", 1730696399, 20241103},  // 23:59:59 EST
      {"America/New_York", 1730696400, 20241104},  // midnight EST
      {"Asia/Kolkata", 1704133799, 20240101},      // 23:59:59 +05:30
      {"Asia/Kolkata", 1704133800, 20240102},
      {"Australia/Lord_Howe", 1712408399, 20240406},  // 23:59:59 +11:00
      {"Australia/Lord_Howe", 1712408400, 20240407},
      {"Australia/Lord_Howe", 1712496599, 20240407},  // 23:59:59 +10:30, after the change
      {"Australia/Lord_Howe", 1712496600, 20240408},
      {"UTC", 1712496600, 20240407},
  };
  nova::test::ScopedEnvironment environment;
  for (const Case& c : cases) {
    // The last two cases share the instant 1712496600, which is 8 April on Lord Howe and 7 April
    // in UTC. A formatter kept from the earlier zone would give the wrong day for the second.
    environment.set("TZ", c.zone);
    tzset();
    // Stored dates count microseconds, hence the factor of a million.
    EXPECT_EQ(VLMSortThreadUtility::day_number(nova::data::date_from_stored(c.seconds * 1'000'000)), c.day)
        << c.zone << " " << c.seconds;
  }
}

}  // namespace

namespace {

// Sorting a settled thread again may update the All Mail row and nothing else, which keeps
// repeated sorts from writing folder rows. A commit without updates passes too.
TEST_F(SortThreadTest, UnchangedThreadWritesOnlyItsAllMailRow) {
  nova::data::ObjectId thread_id, all_mail_id;
  stack->perform_sync([&](Transaction& t) {
    Mailbox box = Mailbox::make(t);
    VLMThread thread = box.thread(t);
    // Dates run from 100 to 105. All six messages are in the Inbox, the odd ones also under label
    // and the even ones under label2, which makes three folder rows besides All Mail.
    for (int i = 0; i < 6; ++i) box.message(t, thread, 100 + i, {box[folder_type::inbox], i % 2 ? box.label : box.label2});
    VLMSortThreadUtility::sort_thread(thread, t);
    // This second sort moves the inverses of the new rows, so the sort that is measured later has
    // nothing left to move.
    VLMSortThreadUtility::sort_thread(thread, t);
    thread_id = thread.object_id();
    all_mail_id = row_of(thread, box[folder_type::all_mail]).object_id();
  });
  std::vector<nova::data::ObjectId> updated;
  std::size_t inserted = 0, deleted = 0;
  // Added after the setup transaction, so that the rows and messages inserted there are not
  // counted.
  stack->add_commit_observer([&](const nova::data::CommitInfo& info) {
    for (const auto& change : info.updated) updated.push_back(change.id);
    inserted += info.inserted.size();
    deleted += info.deleted.size();
  });
  stack->perform_sync([&](Transaction& t) {
    VLMSortThreadUtility::sort_thread(VLMThread(t.object(thread_id)), t);
  });
  EXPECT_EQ(inserted, 0u);
  EXPECT_EQ(deleted, 0u);
  for (const auto& id : updated) EXPECT_EQ(id, all_mail_id);
}

}  // namespace
