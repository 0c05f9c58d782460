// One folder's refresh: the guard against a second ordinary refresh of the same folder, the
// chain's steps for ordinary, load-more, resync and search refreshes, and the dates it reads.
#include "RefreshFixture.h"

#include "Sync/Download/VLMListThreadsMessagesRollerOperation.h"
#include "Sync/Refresh/VLMFolderChainSteps.h"
#include "Sync/Refresh/VLMRefreshSingleFolderShadowOperation.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

namespace {

class FolderChain : public VLMRefreshStandInFixture {
 protected:
  void SetUp() override {
    VLMRefreshStandInFixture::SetUp();
    alice = stack->perform_sync([&](Transaction& t) {
      VLMAccount account = VLMAccount::create(t);
      account.set_mail(std::string("alice@example.org"));
      account.set_accountType(raw_value(account_type::gmail));
      account.set_accountState(raw_value(account_state::enabled));
      account.set_order(9);
      VLMFolder inbox = VLMFolder::create(t);
      inbox.set_account(account);
      inbox.set_folderType(raw_value(folder_type::inbox));
      inbox.set_gmailLabelId(std::string("INBOX"));
      inbox.set_path(std::string("INBOX"));
      // A total above zero matters: with 0 the chain clears both dates instead of reading them
      // from the folder's rows.
      inbox.set_gmailMessagesTotal(3);
      return VLMFolderRef(inbox);
    });
  }

  // A refresh of alice's Inbox, queued (four may run at once).
  std::shared_ptr<VLMRefreshSingleFolderShadowOperation> start(bool load_more = false, bool resync = false,
                                                                std::optional<VLMSearchInfo> search = std::nullopt) {
    // The snapshot is made at the call, in a read of its own, and the operation comes back queued,
    // not finished. A test that wants the outcome goes through finished().
    auto shadow = stack->perform_read([&](Transaction& t) { return VLMFolderShadow::make(alice.in(t)); });
    auto op = std::make_shared<VLMRefreshSingleFolderShadowOperation>();
    op->refresh_info = std::make_shared<VLMRefreshInfo>(shadow, load_more, resync, search);
    wide.add_operation(op);
    return op;
  }
  // Blocks until the operation ends, so a refresh held in a step must be released first. Returning
  // the operation lets a test start, wait and check in one expression.
  std::shared_ptr<VLMRefreshSingleFolderShadowOperation> finished(std::shared_ptr<VLMRefreshSingleFolderShadowOperation> op) {
    op->wait_until_finished();
    return op;
  }
  static VLMRefreshFolderInfoResultPtr result_of(const VLMBaseOperation& op) {
    const VLMValue value = op.result();
    const auto* result = value.get<VLMRefreshFolderInfoResultPtr>();
    return result ? *result : nullptr;
  }
  template <class F>
  auto read_inbox(F&& read) {
    return stack->perform_read([&](Transaction& t) { return read(alice.in(t)); });
  }
  void tear_down_wide() {
    // Releasing comes before waiting. A test stopped early by a failed ASSERT may leave a step
    // held, and the wait would then never return.
    release_all();
    wide.wait_until_all_operations_are_finished();
  }
  void TearDown() override {
    // Operations on this queue still use the stack, so they must have ended before the base takes
    // the fixture down.
    tear_down_wide();
    VLMRefreshStandInFixture::TearDown();
  }

  const std::string alice_inbox = "INBOX alice@example.org";
  VLMFolderRef alice;
  // More than one at once is needed: with a single place, a refresh started while the first is
  // held would never get its turn, and finished() would hang.
  nova::OperationQueue wide{"wide", 4};
  nova::test::LogCapture log;
};

TEST_F(FolderChain, ASecondOrdinaryRefreshOfARunningFolderIsSkippedAndDropsTheMarkSoAThirdRuns) {
  when("sync", alice_inbox, Outcome{std::nullopt, nullptr, true});
  auto first = start();
  ASSERT_TRUE(wait_held(1));

  // The first refresh is held in its sync and its mark is set, so this one ends at once, without
  // an error. A result whose messages are missing is how a skipped refresh differs from one that
  // ran.
  auto second = finished(start());
  EXPECT_FALSE(second->error());
  const auto skipped = result_of(*second);
  ASSERT_TRUE(skipped);
  EXPECT_FALSE(skipped->messages);
  EXPECT_EQ(second->cache_key, alice_inbox);
  EXPECT_NE(log.text().find("avoid_refresh INBOX alice@example.org"), std::string::npos);

  // Ending the skipped refresh also removed the mark, although the first has not ended. The third
  // therefore finds no mark and runs beside it.
  auto third = start();
  ASSERT_TRUE(wait_held(2));  // the third reached its sync while the first still runs
  release_all();
  EXPECT_FALSE(finished(first)->error());
  EXPECT_FALSE(finished(third)->error());
  ASSERT_TRUE(result_of(*first));
  ASSERT_TRUE(result_of(*first)->messages);
  EXPECT_EQ(result_of(*first)->messages->size(), sync_result().size());

  // Both ended: the mark is gone and the next refresh runs.
  when("sync", alice_inbox, Outcome{});
  EXPECT_TRUE(finished(start())->result());
  const std::vector<std::string> lines = call_lines();
  // Three syncs for four refreshes: the first, the third and the last. The second never reached
  // that step.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "sync " + alice_inbox), 3);
}

TEST_F(FolderChain, ASearchRefreshIsNotSkippedListsWithItsOwnLimitsAndRemovesTheFoldersMark) {
  when("sync", alice_inbox, Outcome{std::nullopt, nullptr, true});
  auto ordinary = start();
  ASSERT_TRUE(wait_held(1));

  VLMSearchInfo search;
  search.search_string = "invoice";
  // The ordinary sync is still held here, yet the search ends: it lists through the "search" step,
  // not "sync", where it would have been held too.
  auto searching = finished(start(false, false, search));
  EXPECT_FALSE(searching->error());
  ASSERT_TRUE(result_of(*searching));
  ASSERT_TRUE(result_of(*searching)->messages);
  const std::vector<Call> all = calls();
  const auto listing = std::find_if(all.begin(), all.end(), [](const Call& c) { return c.step == "search"; });
  ASSERT_NE(listing, all.end());
  EXPECT_EQ(listing->search.max_results, 200u);
  EXPECT_EQ(listing->search.max_gmail_fetch_results, 20u);
  EXPECT_EQ(listing->search.label_id, "INBOX");
  EXPECT_EQ(listing->search.search_info.search_string, "invoice");
  EXPECT_FALSE(listing->search.load_more);

  auto after = start();  // the search's end removed the ordinary refresh's mark
  EXPECT_TRUE(wait_held(2));
  release_all();
  EXPECT_FALSE(finished(ordinary)->error());
  EXPECT_FALSE(finished(after)->error());
}

TEST_F(FolderChain, LoadMoreAsksNoCountersAndHandsTheFlagToTheSync) {
  EXPECT_FALSE(finished(start(true))->error());
  // The whole list is compared, so a "counters" call before the sync, as an ordinary refresh
  // makes, would fail the test.
  ASSERT_EQ(call_lines(), std::vector<std::string>{"sync " + alice_inbox});
  EXPECT_TRUE(calls()[0].load_more);
}

TEST_F(FolderChain, TheDatesAreTheNewestAndOldestSortRowsOfTheFolderOnFolderAndSnapshot) {
  Box box{"alice@example.org", read_inbox([](const VLMFolder& f) { return VLMAccountRef(f.account()); }),
          {{folder_type::inbox, alice}}};
  // The rows go in as 300, 100 and 200 seconds past the same base, so taking the first and last
  // added would give a wrong oldest date.
  add_message(box, folder_type::inbox, "a", at(1'700'000'300));
  add_message(box, folder_type::inbox, "b", at(1'700'000'100));
  add_message(box, folder_type::inbox, "c", at(1'700'000'200));
  EXPECT_FALSE(finished(start())->error());
  EXPECT_EQ(read_inbox([](const VLMFolder& f) { return f.max_message_date(); }), at(1'700'000'300));
  EXPECT_EQ(read_inbox([](const VLMFolder& f) { return f.min_message_date(); }), at(1'700'000'100));
  const Call sync = calls().back();
  EXPECT_EQ(sync.step, "sync");
  EXPECT_EQ(sync.newest, at(1'700'000'300));
  EXPECT_EQ(sync.oldest, at(1'700'000'100));
}

TEST_F(FolderChain, AGmailTotalOfNoMessagesClearsBothDatesOnFolderAndSnapshot) {
  stack->perform_sync([&](Transaction& t) {
    VLMFolder inbox = alice.in(t);
    // Both dates are filled in beforehand so that finding them empty proves they were cleared, not
    // merely never set.
    inbox.set_gmailMessagesTotal(0);
    inbox.set_max_message_date(at(1'700'000'300));
    inbox.set_min_message_date(at(1'700'000'100));
  });
  EXPECT_FALSE(finished(start())->error());
  EXPECT_FALSE(read_inbox([](const VLMFolder& f) { return f.max_message_date(); }));
  EXPECT_FALSE(read_inbox([](const VLMFolder& f) { return f.min_message_date(); }));
  EXPECT_FALSE(calls().back().newest);
  EXPECT_FALSE(calls().back().oldest);
}

TEST_F(FolderChain, AResyncResetsTheFolderBeforeItsDatesSoTheNewestIsGoneAndTheOldestKept) {
  Box box{"alice@example.org", read_inbox([](const VLMFolder& f) { return VLMAccountRef(f.account()); }),
          {{folder_type::inbox, alice}}};
  add_message(box, folder_type::inbox, "a", at(1'700'000'300));
  stack->perform_sync([&](Transaction& t) {
    VLMFolder inbox = alice.in(t);
    // The stored oldest date lies far before the one row's date. Had the dates been read before
    // the reset, that row would have given 1'700'000'300 for both newest and oldest. With the
    // reset first, the folder has no rows left, the newest is empty and the stored 1'600'000'000
    // survives.
    inbox.set_gmailHistoryId(4242);
    inbox.set_max_message_date(at(1'700'000'300));
    inbox.set_min_message_date(at(1'600'000'000));
  });
  EXPECT_FALSE(finished(start(false, true))->error());
  EXPECT_EQ(call_lines(), (std::vector<std::string>{"counters " + alice_inbox, "sync " + alice_inbox}));
  EXPECT_TRUE(calls().back().resync);
  EXPECT_EQ(read_inbox([](const VLMFolder& f) { return f.gmailHistoryId(); }), 0u);
  EXPECT_EQ(read_inbox([](const VLMFolder& f) { return f.messages_count(); }), 0u);
  EXPECT_FALSE(calls().back().newest);
  EXPECT_EQ(calls().back().oldest, at(1'600'000'000));
  EXPECT_EQ(read_inbox([](const VLMFolder& f) { return f.min_message_date(); }), at(1'600'000'000));
}

TEST_F(FolderChain, AFinishedChainLogsThePathAndTheSecondsItTook) {
  EXPECT_FALSE(finished(start())->error());
  EXPECT_TRUE(std::regex_search(log.text(), std::regex("VLMListSyncSingleFolderShadowOperation INBOX [0-9]+\\.[0-9]+")));
}

TEST_F(FolderChain, AFailingStepEndsTheChainWithItsErrorTheLaterStepsCancelledAndTheMarkGone) {
  when("counters", alice_inbox, Outcome{VLMError(gmail_error::missing_service), nullptr, false});
  auto failed = finished(start());
  ASSERT_TRUE(failed->error());
  EXPECT_EQ(*failed->error(), VLMError(gmail_error::missing_service));
  EXPECT_FALSE(failed->result());
  EXPECT_EQ(call_lines(), std::vector<std::string>{"counters " + alice_inbox});

  when("counters", alice_inbox, Outcome{});
  EXPECT_FALSE(finished(start())->error());
  // A refresh skipped because of a leftover mark would also end without an error. The sync as last
  // call is what shows that the failed chain removed its mark.
  EXPECT_EQ(call_lines().back(), "sync " + alice_inbox);
}

}  // namespace

namespace {

// The built-in search step is the server-search roller, made with the listing's limits and search.
TEST(FolderChainBuiltInSteps, TheSearchListingIsTheSearchRollerWithTheListingsLimits) {
  VLMFolderChainSteps::reset();
  VLMSearchListingRequest listing;
  listing.max_results = 200;
  listing.max_gmail_fetch_results = 20;
  listing.label_id = "INBOX";
  listing.load_more = true;
  listing.search_info.search_string = "invoice";
  listing.search_info.list_thread = false;
  const auto roller =
      std::dynamic_pointer_cast<VLMListThreadsMessagesRollerOperation>(VLMFolderChainSteps::current().search_listing(listing));
  ASSERT_TRUE(roller);
  EXPECT_EQ(roller->max_results, 200u);
  EXPECT_EQ(roller->max_gmail_fetch_results, 20u);
  EXPECT_EQ(roller->label_id, std::optional<std::string>("INBOX"));
  EXPECT_TRUE(roller->load_more);
  ASSERT_TRUE(roller->search_info);
  EXPECT_EQ(roller->search_info->search_string, std::optional<std::string>("invoice"));
  EXPECT_FALSE(roller->list_thread);
}

}  // namespace
