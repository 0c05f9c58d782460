// A server search from the Inbox against google-fake: what it asks Gmail, how it tags what it
// stores, and what the message list's search fetch shows of it.
#include "List/Search/VLMSearchOperation.h"
#include "Store/Queries/VLMThreadSortQueryUtility.h"
#include "Sync/ThreadListSyncNetTest.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace nova::test;
using nova::data::Key;

namespace {

class SearchNetTest : public ThreadListSyncNetTest {
 protected:
  std::pair<std::int64_t, std::int64_t> tags(const std::string& thread_id) {
    return stack().perform_read([&](nova::data::Transaction& t) {
      const VLMThread thread = VLMThread::fetch_one(t, VLMThread::request().where(Key("gmailThreadId") == thread_id));
      EXPECT_TRUE(thread) << thread_id;
      return thread ? std::pair{thread.search_index(), thread.search_online()} : std::pair<std::int64_t, std::int64_t>{-1, -1};
    });
  }
};

TEST_F(SearchNetTest, SearchingFromTheInboxListsTheWholeMailboxAndTagsWhatItFinds) {
  const std::string stored = deliver(std::nullopt, "invoice march");
  ASSERT_FALSE(sync("INBOX")->error());
  const std::string fresh = deliver(std::nullopt, "invoice april", {"SENT"});
  deliver(std::nullopt, "lunch");
  const std::string stored_thread = thread_of(stored);
  const std::string fresh_thread = thread_of(fresh);

  auto search = std::make_shared<VLMSearchInfo>();
  search->search_string = "invoice";
  search->search_index = 2;
  search->folder = folder("INBOX");
  auto op = std::make_shared<VLMSearchOperation>();
  op->search_info = search;
  client().control("DELETE", "/_fake/requests");
  run(std::vector{op});
  ASSERT_FALSE(op->error()) << op->error()->text();

  const auto lists = calls("gmail.users.threads.list");
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(param(lists[0], "q"), "invoice");
  EXPECT_EQ(param(lists[0], "maxResults"), "50");
  EXPECT_EQ(param(lists[0], "labelIds"), "<none>");

  EXPECT_EQ(tags(stored_thread), (std::pair<std::int64_t, std::int64_t>{2, 0}));
  EXPECT_EQ(tags(fresh_thread), (std::pair<std::int64_t, std::int64_t>{2, 1}));
  stack().perform_read([&](nova::data::Transaction& t) {
    EXPECT_EQ(t.count(VLMSavedSearch::request().where(Key("search") == std::string("invoice"))), 1u);
    const VLMFolder inbox = VLMFolder::fetch_one(t, VLMFolder::request().where(Key("gmailLabelId") == std::string("INBOX")));
    const auto rows = VLMThreadSort::fetch(
        t, VLMThreadSortQueryUtility::thread_list_clauses(*search, inbox.account(), inbox).request(VLMThreadSort::entity()));
    std::vector<std::string> shown;
    for (const VLMThreadSort& row : rows) {
      EXPECT_EQ(row.folder().folderType(), raw_value(folder_type::all_mail));
      shown.push_back(row.thread().gmailThreadId().value_or(""));
    }
    std::sort(shown.begin(), shown.end());
    std::vector<std::string> expected{stored_thread, fresh_thread};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shown, expected);
  });
}

}  // namespace
