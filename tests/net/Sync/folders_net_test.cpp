// Listing accounts' labels into their folders against google-fake: one account, and every
// enabled account one after another.
#include "Core/Errors/VLMErrorEnums.h"
#include "SyncNetTest.h"
#include "Sync/Folders/VLMListFoldersConnOperation.h"
#include "Sync/Folders/VLMListMultipleFoldersOperation.h"

#include <gtest/gtest.h>

#include <map>

using namespace nova::test;
using nlohmann::json;

namespace {

// Runs label listings for one account or for all enabled ones, then compares the stored folders
// with the labels the fake returns. Accounts are stored without folders, so whatever is found
// afterwards came from the listing under test. Failures are made by placing a fault at the fake
// before the run. The request log then shows which steps ran, and in what order.
class FoldersNetTest : public SyncNetTest {
 protected:
  std::shared_ptr<VLMListFoldersConnOperation> list_folders(std::shared_ptr<VLMAccountShadow> shadow) {
    auto op = std::make_shared<VLMListFoldersConnOperation>();
    op->account_shadow = std::move(shadow);
    return run_one(op);
  }

  // The account's folders: label id → (type, path).
  std::map<std::string, std::pair<int, std::string>> folders(const std::shared_ptr<VLMAccountShadow>& shadow) {
    // Copies type and path into a plain map inside the read, so tests can compare folders without
    // an open transaction.
    return stack().perform_read([&](nova::data::Transaction& t) {
      std::map<std::string, std::pair<int, std::string>> all;
      for (const VLMFolder& folder : shadow->account.in(t).folders()) {
        all[folder.gmailLabelId().value_or("")] = {folder.folderType(), folder.path().value_or("")};
      }
      return all;
    });
  }
};

TEST_F(FoldersNetTest, TheLabelsBecomeTheAccountsFoldersWithAllMailAndTheirCounters) {
  auto shadow = store_account(alice_mail);
  auto op = list_folders(shadow);
  ASSERT_FALSE(op->error()) << op->error()->text();
  // The first listing changes the store and gives true; the repeated one below finds nothing new
  // and gives false.
  EXPECT_EQ(op->typed_result(), true);
  EXPECT_EQ(count_requests("gmail.users.labels.list"), 1);
  EXPECT_EQ(count_requests("gmail.users.labels.get"), 6) << "the six system folders' counters";

  const json labels = ok(gmail + "/labels").at("labels");
  const auto stored = folders(shadow);
  // The extra folder is All Mail, which the listing adds itself: with 10 labels at the fake, 11
  // folders are stored.
  ASSERT_EQ(stored.size(), labels.size() + 1);
  for (const json& label : labels) {
    ASSERT_EQ(stored.count(label.at("id")), 1u) << label.dump();
    EXPECT_EQ(stored.at(label.at("id")).second, label.at("name")) << label.dump();
  }
  EXPECT_EQ(stored.at("INBOX").first, 1);
  EXPECT_EQ(stored.at("SENT").first, 3);
  EXPECT_EQ(stored.at("ALL MAIL"), std::make_pair(50, std::string("ALL MAIL")));
  EXPECT_EQ(counters(shadow, "INBOX"), fake_counters(alice_mail, "INBOX"));
  EXPECT_GT(counters(shadow, "INBOX")[2], 0);

  client().control("DELETE", "/_fake/requests");
  const auto again = list_folders(shadow);
  EXPECT_EQ(again->typed_result(), false);
  // A second listing must match the existing folders by label rather than add them again, so the
  // size stays the same.
  EXPECT_EQ(folders(shadow).size(), labels.size() + 1);
  EXPECT_EQ(count_requests("gmail.users.labels.get"), 6) << "counters are fetched on every listing";
}

TEST_F(FoldersNetTest, AFailedListingFailsTheOperationAndStoresNothing) {
  auto shadow = store_account(alice_mail);
  client().control("POST", "/_fake/faults", {{"path", "/gmail/v1/users/me/labels"}, {"status", 403}, {"count", 1}});
  // The listing runs as a child so the test can see both its own error and the one passed up to
  // its parent.
  auto parent = std::make_shared<VLMBaseOperation>();
  auto op = std::make_shared<VLMListFoldersConnOperation>();
  op->account_shadow = shadow;
  parent->set_execute_block([op](VLMBaseOperation& self) { self.run_children({op}, VLMBaseOperation::chain_mode::op_last); });
  run(std::vector{parent});

  ASSERT_TRUE(op->error());
  EXPECT_EQ(op->error()->code(), 403);
  EXPECT_FALSE(op->result().has_value());
  ASSERT_TRUE(parent->error());  // the base's flags: the error goes up
  EXPECT_EQ(parent->error()->code(), 403);
  EXPECT_TRUE(folders(shadow).empty());
  EXPECT_EQ(count_requests("gmail.users.labels.get"), 0) << "the counters step is cancelled";
}

TEST_F(FoldersNetTest, AFailingFirstAccountLeavesTheSecondListedAndFailsTheWholeListing) {
  // The unified account has to exist for the sums checked at the end of this test.
  make_unified_account();
  auto alice = store_account(alice_mail, 1);
  auto bob = store_account(bob_mail, 2);
  // With a count of 1 the fault is used up by Alice's listing, so Bob's request, the second, gets
  // through.
  client().control("POST", "/_fake/faults", {{"path", "/gmail/v1/users/me/labels"}, {"status", 403}, {"count", 1}});
  auto op = run_one(std::make_shared<VLMListMultipleFoldersOperation>());

  ASSERT_TRUE(op->error());
  EXPECT_EQ(op->error()->code(), 403);
  EXPECT_FALSE(op->result().has_value());
  EXPECT_TRUE(folders(alice).empty());
  // Bob's folders are stored although the whole operation reports Alice's 403: one account's
  // failure does not stop the next.
  EXPECT_EQ(folders(bob).count("INBOX"), 1u);
  EXPECT_EQ(folders(bob).count("ALL MAIL"), 1u);
  std::vector<int> listed;  // the statuses of the listings, in order (the refused one names no account)
  for (const json& request : requests()) {
    if (request.value("api_method", "") == "gmail.users.labels.list") listed.push_back(request.value("status", 0));
  }
  EXPECT_EQ(listed, (std::vector<int>{403, 200})) << "a 403 is not retried; Bob is listed after";
  const Counters bob_inbox = fake_counters(bob_mail, "INBOX");
  EXPECT_EQ(counters(bob, "INBOX"), bob_inbox);
  // Alice has no folders, so the unified Inbox is made up of Bob's counters alone.
  EXPECT_EQ(unified_counters(folder_type::inbox), bob_inbox);
}

TEST_F(FoldersNetTest, EveryEnabledAccountIsListedInOrderAndNoneGivesAnEmptyList) {
  auto none = run_one(std::make_shared<VLMListMultipleFoldersOperation>());
  ASSERT_FALSE(none->error());
  // The fallback list is deliberately not empty, so a missing result fails this check instead of
  // passing as an empty list.
  EXPECT_EQ(none->typed_result().value_or(VLMValueList{1}).size(), 0u);

  // Bob comes first here, the reverse of the test above, so the expected order follows how the
  // accounts were stored and not a fixed Alice-first.
  auto bob = store_account(bob_mail, 1);
  auto alice = store_account(alice_mail, 2);
  auto listing = std::make_shared<VLMListMultipleFoldersOperation>();
  listing->calculate_counters = false;
  run_one(listing);
  ASSERT_FALSE(listing->error()) << listing->error()->text();
  const VLMValueList results = listing->typed_result().value_or(VLMValueList{});
  // Has to hold before the two results are indexed; a missing result falls back to an empty list
  // and stops the test here.
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].as<bool>(), true);
  EXPECT_EQ(results[1].as<bool>(), true);
  std::vector<std::string> order;
  for (const json& request : gmail_requests()) order.push_back(request.value("account", ""));
  // An exact match of two entries also proves that calculate_counters = false held back the
  // counter requests, which would have added more.
  EXPECT_EQ(order, (std::vector<std::string>{bob_mail, alice_mail})) << "one labels.list each, no counters";
}

}  // namespace
