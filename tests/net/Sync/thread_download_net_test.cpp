// The downloads of the server search against google-fake: thread pages fetched with batches of
// threads.get in format full and stored through message building tagged with the search, the
// message mode's messages.list and messages.get, the search roller's paging, and the deletion
// of a stored thread's messages.
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Operations/VLMOperationChain.h"
#include "Store/Shadows/VLMMessageShadow.h"
#include "Sync/Download/VLMDeleteThreadDataOperation.h"
#include "Sync/Download/VLMDownloadSingleMessageGmailConnOperation.h"
#include "Sync/Download/VLMDownloadThreadsOperation.h"
#include "Sync/Download/VLMElaborateNewMessagesOperation.h"
#include "Sync/Download/VLMFilterMessagesDataOperation.h"
#include "Sync/Download/VLMListThreadsMessagesOperation.h"
#include "Sync/Download/VLMListThreadsMessagesRollerOperation.h"
#include "ThreadListSyncNetTest.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace nova::test;
using nlohmann::json;

namespace {

class ThreadDownloadNetTest : public ThreadListSyncNetTest {
 protected:
  // A message delivered with its internal date (seconds), in a thread of its own or `thread_id`'s.
  std::pair<std::string, std::string> deliver_at(std::int64_t seconds, const std::string& subject,
                                                 const std::optional<std::string>& thread_id = std::nullopt) {
    json body = {{"raw", "From: Carol <carol@example.com>\r\nTo: alice@example.org\r\nSubject: " + subject +
                             "\r\nMessage-ID: <" + std::to_string(seconds) + "." + subject + "@example.com>\r\n\r\nHello\r\n"},
                 {"internalDate", seconds * 1000},
                 {"labelIds", {"INBOX"}}};
    if (thread_id) body["threadId"] = *thread_id;
    const json answer = client().control("POST", "/_fake/accounts/" + alice_mail + "/messages", body);
    return {answer.at("id").get<std::string>(), answer.at("threadId").get<std::string>()};
  }
  static std::vector<VLMGmailThread> threads_of(const std::vector<std::string>& ids) {
    std::vector<VLMGmailThread> threads;
    for (const auto& id : ids) {
      VLMGmailThread thread;
      thread.id = id;
      threads.push_back(std::move(thread));
    }
    return threads;
  }
  std::shared_ptr<VLMDownloadThreadsOperation> download(const std::vector<std::string>& thread_ids, std::size_t chunk = 10,
                                                        std::optional<VLMSearchInfo> search = std::nullopt) {
    client().control("DELETE", "/_fake/requests");
    auto op = std::make_shared<VLMDownloadThreadsOperation>();
    op->account_shadow = account_;
    op->chunk_size = chunk;
    op->search_info = std::move(search);
    op->gmail_threads = threads_of(thread_ids);
    run(std::vector{op});
    return op;
  }
  static std::vector<std::string> ids_of(const VLMValue& result) {
    std::vector<std::string> ids;
    if (const VLMValueList* list = result.list())
      for (const VLMValue& value : *list) ids.push_back((*value.get<std::shared_ptr<VLMMessageShadow>>())->gmail_message_id);
    return ids;
  }
  static VLMSearchInfo search(const std::string& text, std::int64_t index) {
    VLMSearchInfo info;
    info.search_string = text;
    info.search_index = index;
    return info;
  }
  // The thread's search_index and search_online.
  std::pair<std::int64_t, std::int64_t> search_tags(const std::string& thread_id) {
    return stack().perform_read([&](nova::data::Transaction& t) {
      const VLMThread thread =
          VLMThread::fetch_one(t, VLMThread::request().where(nova::data::Key("gmailThreadId") == thread_id));
      EXPECT_TRUE(thread) << thread_id;
      return thread ? std::pair<std::int64_t, std::int64_t>{thread.search_index(), thread.search_online()}
                    : std::pair<std::int64_t, std::int64_t>{-1, -1};
    });
  }
  std::uint64_t inbox_history_id() {
    return stack().perform_read([&](nova::data::Transaction& t) {
      return VLMFolder::fetch_one(t, VLMFolder::request().where(nova::data::Key("gmailLabelId") == "INBOX")).gmailHistoryId();
    });
  }
  void fault_parts(const std::string& path, int status) {
    client().control("POST", "/_fake/faults",
                     {{"method", "GET"}, {"path", path}, {"scope", "part"}, {"status", status}, {"count", -1}});
  }
};

TEST_F(ThreadDownloadNetTest, ASearchPageListsWithTheSearchAndFetchesFullThreadsTaggingThem) {
  const auto stored = deliver_at(1'700'000'100, "invoice stored");
  const auto fresh = deliver_at(1'700'000'200, "invoice fresh");
  deliver_at(1'700'000'300, "lunch");
  ASSERT_FALSE(download({stored.second})->error());

  auto roller = std::make_shared<VLMListThreadsMessagesRollerOperation>();
  roller->folder_shadow = folder_shadow("INBOX");
  roller->label_id = "INBOX";
  roller->search_info = search("invoice", 7);
  roller->max_results = 200;
  roller->max_gmail_fetch_results = 20;
  client().control("DELETE", "/_fake/requests");
  run(std::vector{roller});

  ASSERT_FALSE(roller->error());
  std::vector<std::string> found = ids_of(roller->result());
  std::sort(found.begin(), found.end());
  std::vector<std::string> expected{stored.first, fresh.first};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found, expected);

  const auto lists = calls("gmail.users.threads.list");
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(param(lists[0], "q"), "invoice");
  EXPECT_EQ(param(lists[0], "labelIds"), "<none>") << "a search lists the whole mailbox";
  EXPECT_EQ(param(lists[0], "maxResults"), "50") << "the search's page size, not max_gmail_fetch_results";
  const auto gets = calls("gmail.users.threads.get");
  ASSERT_EQ(gets.size(), 2u);
  for (const auto& get : gets) EXPECT_EQ(param(get, "format"), "full");
  EXPECT_EQ(batches(), (std::vector<std::pair<std::string, int>>{{"gmail.users.threads.get", 2}}));

  EXPECT_EQ(search_tags(fresh.second), (std::pair<std::int64_t, std::int64_t>{7, 1})) << "brought in by the search";
  EXPECT_EQ(search_tags(stored.second), (std::pair<std::int64_t, std::int64_t>{7, 0})) << "stored before the search";
  EXPECT_EQ(inbox_history_id(), 0u) << "a search page does not touch the folder's history id";
}

TEST_F(ThreadDownloadNetTest, TheSearchRollerPagesOnTheListTokenAndCount) {
  for (int i = 0; i < 55; ++i) deliver_at(1'700'000'000 + i, "invoice " + std::to_string(i));
  struct Case {
    std::size_t max_results;
    std::vector<std::pair<std::string, int>> batches;
    std::size_t messages;
  };
  for (const Case& c : {Case{200, {{"gmail.users.threads.get", 50}, {"gmail.users.threads.get", 5}}, 55},
                        Case{50, {{"gmail.users.threads.get", 50}}, 50}}) {
    SCOPED_TRACE(c.max_results);
    auto roller = std::make_shared<VLMListThreadsMessagesRollerOperation>();
    roller->folder_shadow = folder_shadow("INBOX");
    roller->label_id = "INBOX";
    roller->search_info = search("invoice", 3);
    roller->max_results = c.max_results;
    client().control("DELETE", "/_fake/requests");
    run(std::vector{roller});
    ASSERT_FALSE(roller->error());
    EXPECT_EQ(ids_of(roller->result()).size(), c.messages);
    EXPECT_EQ(roller->progressive_counter, 50u) << "a page counts when it names a next page";
    EXPECT_EQ(batches(), c.batches);
    const auto lists = calls("gmail.users.threads.list");
    ASSERT_EQ(lists.size(), c.batches.size());
    EXPECT_EQ(param(lists[0], "pageToken"), "<none>");
    if (lists.size() > 1) {
      EXPECT_NE(param(lists[1], "pageToken"), "<none>");
    }
  }
}

TEST_F(ThreadDownloadNetTest, ThreadsAreFetchedInBunchesOneBatchAfterTheOther) {
  std::vector<std::string> ids;
  for (const Thread& thread : generate(25)) ids.push_back(thread.id);
  const auto op = download(ids, 10);
  ASSERT_FALSE(op->error());
  EXPECT_EQ(ids_of(op->result()).size(), 25u);
  EXPECT_EQ(batches(), (std::vector<std::pair<std::string, int>>{
                           {"gmail.users.threads.get", 10}, {"gmail.users.threads.get", 10}, {"gmail.users.threads.get", 5}}));
  // One batch in flight at a time: each batch's answer came before the next batch was sent.
  std::vector<int> seqs;
  for (const auto& request : requests())
    if (request.value("api_method", "") == "batch") seqs.push_back(request.value("seq", 0));
  ASSERT_EQ(seqs.size(), 3u);
  EXPECT_LT(seqs[0], seqs[1]);
  EXPECT_LT(seqs[1], seqs[2]);
  EXPECT_EQ(stored_messages(), 25u);
}

TEST_F(ThreadDownloadNetTest, AMessageThatComesTwiceInABunchIsStoredOnce) {
  const auto message = deliver_at(1'700'000'000, "twice");
  const auto op = download({message.second, message.second});
  ASSERT_FALSE(op->error());
  EXPECT_EQ(ids_of(op->result()), std::vector<std::string>{message.first});
  EXPECT_EQ(stored_messages(), 1u);
}

TEST_F(ThreadDownloadNetTest, AFailedThreadIsLeftOutWithAWarningAndNoError) {
  const auto good = deliver_at(1'700'000'000, "good");
  const auto bad = deliver_at(1'700'000'100, "bad");
  fault_parts("/gmail/v1/users/me/threads/" + bad.second, 500);
  LogCapture log;
  const auto op = download({good.second, bad.second});
  EXPECT_FALSE(op->error());
  EXPECT_EQ(ids_of(op->result()), std::vector<std::string>{good.first});
  EXPECT_NE(log.text().find("VLMGatherThreadsBunchOperation batch error"), std::string::npos);
  EXPECT_EQ(stored_messages(), 1u);
}

TEST_F(ThreadDownloadNetTest, AFailedBatchEndsTheDownloadButEarlierBunchesStayStored) {
  std::vector<std::string> ids;
  for (const Thread& thread : generate(4)) ids.push_back(thread.id);
  client().control("POST", "/_fake/faults",
                   {{"path", "/batch/gmail/v1"}, {"scope", "call"}, {"status", 400}, {"skip", 1}, {"count", -1}});
  const auto op = download(ids, 2);
  ASSERT_TRUE(op->error());
  EXPECT_FALSE(op->result().has_value());
  EXPECT_EQ(stored_messages(), 2u) << "the first bunch's transaction was committed";
}

TEST_F(ThreadDownloadNetTest, StoredMessagesAreBuiltBeforeNewOnesEachGroupNewestFirst) {
  const auto a = deliver_at(1'700'000'100, "a");
  const auto c = deliver_at(1'700'000'200, "c");
  ASSERT_FALSE(download({a.second, c.second})->error());
  const auto b = deliver_at(1'700'000'400, "b", a.second);
  const auto d = deliver_at(1'700'000'300, "d", c.second);
  const auto op = download({a.second, c.second});
  ASSERT_FALSE(op->error());
  EXPECT_EQ(ids_of(op->result()), (std::vector<std::string>{c.first, a.first, b.first, d.first}));
  EXPECT_EQ(stored_messages(), 4u);
}

TEST_F(ThreadDownloadNetTest, ALocalDraftWithTheSameGmailIdIsNotAStoredCopy) {
  const auto message = deliver_at(1'700'000'000, "drafted");
  const auto other = deliver_at(1'700'000'100, "stored");
  ASSERT_FALSE(download({other.second})->error());
  stack().perform_sync([&](nova::data::Transaction& t) {
    VLMLocalMessage draft = VLMLocalMessage::create(t);
    draft.set_local_draft(1);
    draft.set_gmailMessageId(message.first);
    draft.set_account(account_->account.in(t));
  });
  auto filter = std::make_shared<VLMFilterMessagesDataOperation>();
  filter->account_shadow = account_;
  filter->gmail_messages.emplace(2);
  (*filter->gmail_messages)[0].id = message.first;
  (*filter->gmail_messages)[1].id = other.first;
  run(std::vector{filter});
  ASSERT_FALSE(filter->error());
  const auto info = filter->typed_result();
  ASSERT_TRUE(info);
  ASSERT_EQ(info->gmail_messages_to_download.size(), 1u);
  EXPECT_EQ(info->gmail_messages_to_download[0].id, message.first);
  ASSERT_EQ(info->gmail_messages_present.size(), 1u);
  EXPECT_EQ(info->gmail_messages_present[0].id, other.first);
}

TEST_F(ThreadDownloadNetTest, APageWithoutSearchUsesItsOwnSizesAndRaisesTheFolderHistoryId) {
  generate(5);
  auto page = std::make_shared<VLMListThreadsMessagesOperation>();
  page->folder_shadow = folder_shadow("INBOX");
  page->label_id = "INBOX";
  page->max_gmail_fetch_results = 4;
  page->chunk_size = 3;
  client().control("DELETE", "/_fake/requests");
  run(std::vector{page});
  ASSERT_FALSE(page->error());
  EXPECT_EQ(ids_of(page->result()).size(), 4u);
  const auto lists = calls("gmail.users.threads.list");
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(param(lists[0], "labelIds"), "INBOX");
  EXPECT_EQ(param(lists[0], "maxResults"), "4");
  EXPECT_EQ(batches(),
            (std::vector<std::pair<std::string, int>>{{"gmail.users.threads.get", 3}, {"gmail.users.threads.get", 1}}));
  // The folder takes the highest history id of the messages the page stored.
  const std::uint64_t highest = stack().perform_read([&](nova::data::Transaction& t) {
    std::uint64_t value = 0;
    for (const VLMMessage& message : VLMMessage::fetch(t, VLMMessage::request())) value = std::max(value, message.historyId());
    return value;
  });
  EXPECT_GT(highest, 0u);
  EXPECT_EQ(inbox_history_id(), highest);
}

TEST_F(ThreadDownloadNetTest, MessageModeFetchesOnlyTheMessagesTheStoreLacks) {
  std::vector<std::pair<std::string, std::string>> delivered;
  for (int i = 0; i < 12; ++i) delivered.push_back(deliver_at(1'700'000'000 + i, "m" + std::to_string(i)));
  ASSERT_FALSE(download({delivered[0].second, delivered[5].second, delivered[11].second})->error());

  auto page = std::make_shared<VLMListThreadsMessagesOperation>();
  page->folder_shadow = folder_shadow("INBOX");
  page->label_id = "INBOX";
  page->list_thread = false;
  page->max_gmail_fetch_results = 12;
  page->chunk_size = 10;
  client().control("DELETE", "/_fake/requests");
  run(std::vector{page});

  ASSERT_FALSE(page->error());
  EXPECT_EQ(ids_of(page->result()).size(), 12u) << "the page hands back what message mode stored";
  const auto lists = calls("gmail.users.messages.list");
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(param(lists[0], "maxResults"), "12");
  EXPECT_EQ(batches(), (std::vector<std::pair<std::string, int>>{{"gmail.users.messages.get", 9}}));
  std::set<std::string> fetched;
  for (const auto& get : calls("gmail.users.messages.get")) {
    EXPECT_EQ(param(get, "format"), "full");
    fetched.insert(get.value("path", "").substr(get.value("path", "").rfind('/') + 1));
  }
  for (const int stored : {0, 5, 11}) EXPECT_FALSE(fetched.contains(delivered[stored].first));
  EXPECT_EQ(stored_messages(), 12u);
}

TEST_F(ThreadDownloadNetTest, AnEmptySearchPageFinishesWithAnEmptyListAndNoBatch) {
  deliver_at(1'700'000'000, "lunch");
  auto roller = std::make_shared<VLMListThreadsMessagesRollerOperation>();
  roller->folder_shadow = folder_shadow("INBOX");
  roller->search_info = search("invoice", 4);
  client().control("DELETE", "/_fake/requests");
  run(std::vector{roller});
  ASSERT_FALSE(roller->error());
  ASSERT_TRUE(roller->result().list());
  EXPECT_TRUE(roller->result().list()->empty());
  EXPECT_EQ(calls("gmail.users.threads.list").size(), 1u);
  EXPECT_TRUE(batches().empty());
}

TEST_F(ThreadDownloadNetTest, FullMessagesInHandAreStoredWithoutFetchingThemAgain) {
  const auto message = deliver_at(1'700'000'000, "single");
  auto single = std::make_shared<VLMDownloadSingleMessageGmailConnOperation>();
  single->account_shadow = account_;
  single->gmail_message_id = message.first;
  run(std::vector{single});
  ASSERT_FALSE(single->error());
  const auto full = single->typed_response();
  ASSERT_TRUE(full && full->payload);

  auto previous = std::make_shared<VLMBaseOperation>();
  previous->set_execute_block([full](VLMBaseOperation& op) { op.finish(std::vector<VLMGmailMessage>{*full}, std::nullopt); });
  auto elaborate = std::make_shared<VLMElaborateNewMessagesOperation>();
  elaborate->account_shadow = account_;
  client().control("DELETE", "/_fake/requests");
  nova::OperationQueue queue{"elaborate_after_full_messages", 1};
  add_chain(queue, {previous, elaborate});
  elaborate->wait_until_finished();
  ASSERT_FALSE(elaborate->error());
  EXPECT_EQ(ids_of(elaborate->result()), std::vector<std::string>{message.first});
  EXPECT_TRUE(calls("gmail.users.messages.get").empty());
  EXPECT_EQ(stored_messages(), 1u);

  auto no_id = std::make_shared<VLMDownloadSingleMessageGmailConnOperation>();
  no_id->account_shadow = account_;
  run(std::vector{no_id});
  ASSERT_TRUE(no_id->error());
  EXPECT_TRUE(no_id->error()->is(data_error::missing_messageid));
}

TEST_F(ThreadDownloadNetTest, DeletingAThreadsMessagesAndAVanishedThread) {
  const auto first = deliver_at(1'700'000'000, "one");
  deliver_at(1'700'000'100, "two", first.second);
  ASSERT_FALSE(download({first.second})->error());
  const VLMShadowRef<VLMThread> thread = stack().perform_read([&](nova::data::Transaction& t) {
    return VLMShadowRef<VLMThread>(
        VLMThread::fetch_one(t, VLMThread::request().where(nova::data::Key("gmailThreadId") == first.second)));
  });
  ASSERT_TRUE(thread);

  auto remove = std::make_shared<VLMDeleteThreadDataOperation>();
  remove->thread = thread;
  run(std::vector{remove});
  EXPECT_FALSE(remove->error());
  EXPECT_EQ(remove->typed_result(), true);
  EXPECT_EQ(stored_messages(), 0u);

  auto again = std::make_shared<VLMDeleteThreadDataOperation>();
  again->thread = thread;
  run(std::vector{again});
  ASSERT_TRUE(again->error());
  EXPECT_TRUE(again->error()->is(data_error::missing_thread));
}

}  // namespace
