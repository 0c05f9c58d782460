// The paging of the thread-list sync against google-fake: page sizes, the thread counter, the
// date boundary of an ordinary refresh, load more, and a failing page.
#include "Sync/ThreadListSyncNetTest.h"
#include "support/LogCapture.h"
#include "support/SqliteStatementTrace.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace nova::test;

namespace {

class ThreadListPagingNetTest : public ThreadListSyncNetTest {
 protected:
  // 150 threads arrive after the first sync of 300 older ones: pages 1 and 2 count 200; page 3
  // follows only while page 2's oldest thread is later than one day before the newest stored
  // message. The page tokens of the refresh's threads.list calls.
  std::vector<std::string> refresh_pages(std::int64_t old_span_seconds) {
    generate(300, 1, old_span_seconds, 7);
    EXPECT_FALSE(sync()->error());
    generate(150, 1, 60, 8);
    const auto op = sync();
    EXPECT_FALSE(op->error());
    std::vector<std::string> tokens;
    for (const auto& list : calls("gmail.users.threads.list")) {
      tokens.push_back(param(list, "pageToken"));
      EXPECT_EQ(param(list, "maxResults"), "100");
    }
    // Two pages: the 50 of the first sync and the 150 new; all pages: every thread.
    EXPECT_EQ(in_folder("INBOX").size(), tokens.size() > 2 ? 450u : 200u);
    return tokens;
  }
};

TEST_F(ThreadListPagingNetTest, AFirstSyncReadsOnePageOfFiftyAndFetchesTheNewMessagesTenAtATime) {
  generate(120);
  LogCapture logs;
  const auto op = sync();
  ASSERT_FALSE(op->error()) << op->error()->text();

  const auto lists = calls("gmail.users.threads.list");
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(param(lists[0], "maxResults"), "50");
  EXPECT_EQ(param(lists[0], "labelIds"), "INBOX");
  EXPECT_EQ(param(lists[0], "pageToken"), "<none>");
  EXPECT_EQ(batches(), (std::vector<std::pair<std::string, int>>{{"gmail.users.threads.get", 50},
                                                                  {"gmail.users.messages.get", 10},
                                                                  {"gmail.users.messages.get", 10},
                                                                  {"gmail.users.messages.get", 10},
                                                                  {"gmail.users.messages.get", 10},
                                                                  {"gmail.users.messages.get", 10}}));
  for (const auto& get : calls("gmail.users.threads.get")) EXPECT_EQ(param(get, "format"), "minimal");
  EXPECT_EQ(op->typed_result()->size(), 50u);
  EXPECT_EQ(in_folder("INBOX").size(), 50u);
  const std::string text = logs.text();
  EXPECT_NE(text.find("list_sync_threads INBOX full_fetch false load_more false"), std::string::npos);
  EXPECT_NE(text.find("ROUND 1 check_remove_messages alice@example.org INBOX LOCAL 0 REMOTE 50"), std::string::npos);
  EXPECT_NE(text.find("list_sync_threads INBOX load_more false to_add 50 to_update 0 to_remove 0"), std::string::npos);
}

TEST_F(ThreadListPagingNetTest, AFolderOfFewerThanAHundredThreadsIsOnePageAndNothingIsCounted) {
  generate(30);
  ASSERT_FALSE(sync()->error());
  LogCapture logs;
  const auto op = sync();
  ASSERT_FALSE(op->error()) << op->error()->text();
  const auto lists = calls("gmail.users.threads.list");
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(param(lists[0], "maxResults"), "100");
  EXPECT_EQ(batches(), (std::vector<std::pair<std::string, int>>{{"gmail.users.threads.get", 30}}));
  EXPECT_TRUE(op->typed_result()->empty());
  const std::string text = logs.text();
  EXPECT_NE(text.find("list_sync_threads INBOX full_fetch true load_more false"), std::string::npos);
  EXPECT_NE(text.find("ROUND 1 check_remove_messages alice@example.org INBOX LOCAL 30 REMOTE 30"), std::string::npos);
}

TEST_F(ThreadListPagingNetTest, ARefreshStopsAfterTwoHundredThreadsOncePastTheBoundary) {
  // Old mail spread over a year: page 2 ends far past one day before the newest stored message.
  EXPECT_EQ(refresh_pages(365 * 86400), (std::vector<std::string>{"<none>", "100"}));
}

TEST_F(ThreadListPagingNetTest, ARefreshGoesOnWhileThePagesAreNewerThanTheBoundary) {
  // Old mail of the last hour: every page is newer than the boundary, so all five are read.
  EXPECT_EQ(refresh_pages(3600), (std::vector<std::string>{"<none>", "100", "200", "300", "400"}));
}

TEST_F(ThreadListPagingNetTest, LoadMoreAsksForMailBeforeTheOldestStoredMessageAndStopsAtFifty) {
  generate(120);
  ASSERT_FALSE(sync()->error());
  const auto shadow = folder_shadow("INBOX");
  const auto op = sync("INBOX", true);
  ASSERT_FALSE(op->error()) << op->error()->text();
  const auto lists = calls("gmail.users.threads.list");
  ASSERT_EQ(lists.size(), 1u);
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(shadow->min_message_date->time_since_epoch());
  EXPECT_EQ(param(lists[0], "q"), "before:" + std::to_string(seconds.count()));
  EXPECT_EQ(param(lists[0], "maxResults"), "50");
  EXPECT_EQ(op->typed_result()->size(), 50u);
  EXPECT_EQ(in_folder("INBOX").size(), 100u);
}

TEST_F(ThreadListPagingNetTest, AFailingSecondPageKeepsTheFirstPagesMessagesAndFailsTheSync) {
  generate(300, 1, 365 * 86400, 7);  // all older than the 150 new ones
  ASSERT_FALSE(sync()->error());
  generate(150, 1, 60, 8);
  client().control("POST", "/_fake/faults", {{"method", "GET"}, {"path", "/gmail/v1/users/me/threads"},
                                             {"scope", "call"}, {"status", 400}, {"count", -1}, {"skip", 1}});
  const auto op = sync();
  ASSERT_TRUE(op->error());
  EXPECT_EQ(op->error()->code(), 400);
  EXPECT_FALSE(op->result().has_value());
  EXPECT_EQ(calls("gmail.users.threads.list").size(), 2u);
  EXPECT_EQ(in_folder("INBOX").size(), 150u);  // the 50 of the first sync and 100 of the first page
}

// The statements the store runs, seen from the fixture's first connection on.
class ThreadListPagingTracedNetTest : public ThreadListPagingNetTest {
 protected:
  // How SQLite would run `sql` on the store file now, with the planner's statistics the store
  // holds: one line for each step of the plan.
  std::string plan_of(const std::string& sql) {
    sqlite3* db = nullptr;
    std::string plan;
    if (sqlite3_open_v2(stack().file().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* statement = nullptr;
      if (sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW)
          plan += reinterpret_cast<const char*>(sqlite3_column_text(statement, 3)) + std::string("\n");
      } else {
        plan = std::string("unprepared: ") + sqlite3_errmsg(db);
      }
      sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return plan;
  }

  // The statements traced so far that contain every one of `parts`, each with its plan.
  std::vector<std::pair<std::string, std::string>> traced_plans(std::initializer_list<std::string_view> parts) {
    std::vector<std::pair<std::string, std::string>> plans;
    for (const std::string& sql : trace.matching(parts)) plans.emplace_back(sql, plan_of(sql));
    return plans;
  }

  // A comparison's bounds on the internal date: (a lower one, an upper one).
  using Bounds = std::pair<bool, bool>;
  // Checks that each comparison of a page with the stored rows traced so far is planned, on the
  // statistics the store holds now, as a search of the folder's (folder, internal_date) index
  // and no scan of the table; the bounds the comparisons had.
  std::set<Bounds> comparisons_through_date_index() {
    std::set<Bounds> bounds;
    for (const auto& [sql, plan] :
         traced_plans({"FROM \"VLMThreadSort\"", "(t1.\"account\" = ?) AND (t0.\"folder\" = ?)"})) {
      bounds.insert({sql.find("\"internal_date\" > ?") != std::string::npos,
                     sql.find("\"internal_date\" < ?") != std::string::npos});
      EXPECT_NE(plan.find("USING INDEX VLMThreadSort_folder_internal_date"), std::string::npos) << sql << "\n" << plan;
      EXPECT_EQ(plan.find("SCAN t0"), std::string::npos) << sql << "\n" << plan;
    }
    return bounds;
  }

  // Read mail (its sort rows are the Inbox's and All Mail's): the first sync of 300 threads, load
  // more, then a refresh of five pages after 150 more have come.
  void first_sync_then_load_more_and_refresh() {
    generate(300, 1, 3600, 7, {"INBOX"});
    ASSERT_FALSE(sync()->error());
    trace.clear();
    ASSERT_FALSE(sync("INBOX", true)->error());
    generate(150, 1, 60, 8, {"INBOX"});
    ASSERT_FALSE(sync()->error());
    ASSERT_EQ(calls("gmail.users.threads.list").size(), 5u);
  }

  SqliteStatementTrace trace;
};

TEST_F(ThreadListPagingTracedNetTest, ARefreshOfFivePagesCountsTheFoldersSortRowsAtMostOnce) {
  generate(300, 1, 3600, 7);
  ASSERT_FALSE(sync()->error());
  generate(150, 1, 60, 8);
  trace.clear();
  const auto op = sync();
  ASSERT_FALSE(op->error()) << op->error()->text();
  ASSERT_EQ(calls("gmail.users.threads.list").size(), 5u);
  // Counting reads the folder's whole index: once per page would make a big folder's sync
  // quadratic in its size.
  EXPECT_LE(trace.matching({"COUNT(*) FROM \"VLMThreadSort\"", "folder"}).size(), 1u);
  EXPECT_EQ(in_folder("INBOX").size(), 450u);
}

TEST_F(ThreadListPagingTracedNetTest, AFirstSyncGathersThePlannersStatisticsAndAnOrdinaryRefreshLeavesThem) {
  generate(120);
  ASSERT_FALSE(sync()->error());
  EXPECT_EQ(trace.matching({"PRAGMA optimize"}).size(), 1u);
  trace.clear();
  generate(10, 1, 60, 2);
  ASSERT_FALSE(sync()->error());
  ASSERT_FALSE(sync("INBOX", true)->error());  // load more
  EXPECT_TRUE(trace.matching({"PRAGMA optimize"}).empty());
}

// The folder's first sync has the store gather the planner's statistics while it holds a page
// or two; the syncs that follow still compare each page with the stored rows through the
// folder's date index, as they must once it holds many more: a scan of the whole table reads
// every sort row of the store for each page. Each case: the bounds its comparisons had.
TEST_F(ThreadListPagingTracedNetTest, AFolderOfThirtyThreadsRefreshedWholeIsComparedThroughItsDateIndex) {
  generate(30);
  ASSERT_FALSE(sync()->error());
  trace.clear();
  ASSERT_FALSE(sync()->error());
  EXPECT_EQ(comparisons_through_date_index(), (std::set<Bounds>{{false, false}}));
}

TEST_F(ThreadListPagingTracedNetTest, LoadMoreAndARefreshOfFivePagesAreComparedThroughTheFoldersDateIndex) {
  first_sync_then_load_more_and_refresh();
  EXPECT_EQ(comparisons_through_date_index(), (std::set<Bounds>{{false, true}, {true, false}, {true, true}}));
}

// Each transaction that creates rows reads the highest id of their table once: on the same
// statistics, from the end of the table, not by walking one of its indexes from end to end.
TEST_F(ThreadListPagingTracedNetTest, LoadMoreAndARefreshTakeEachTablesHighestIdFromTheTableItself) {
  first_sync_then_load_more_and_refresh();
  const auto reads = traced_plans({"SELECT max(coalesce((SELECT last FROM nova_sequence"});
  ASSERT_FALSE(reads.empty());
  bool messages = false;
  for (const auto& [sql, plan] : reads) {
    messages = messages || sql.find("FROM \"VLMMessage\"") != std::string::npos;
    EXPECT_EQ(plan.find("INDEX"), std::string::npos) << sql << "\n" << plan;
  }
  EXPECT_TRUE(messages);
}

}  // namespace
