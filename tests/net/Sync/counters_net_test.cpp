// Folder counters against google-fake: an account's system folders in one batch, one folder,
// and a folder of the unified account through the real folders it stands for.
#include "Core/Errors/VLMErrorEnums.h"
#include "Store/Shadows/VLMFolderShadow.h"
#include "Sync/Folders/VLMCountersFoldersConnOperation.h"
#include "Sync/Folders/VLMFolderInfoConnOperation.h"
#include "Sync/Folders/VLMSingleFolderInfoConnOperation.h"
#include "SyncNetTest.h"

#include <gtest/gtest.h>

using namespace nova::test;
using nlohmann::json;

namespace {

// Stores two accounts, runs folder counter operations on them and compares the stored counters
// with what the fake reports for the same labels. The fixture empties the request log after
// storing the accounts, so each test reads a log holding its own requests, starting at index 0.
// Operations are given shadows, and stored values are read back through the base fixture's
// helpers. Unified counters are checked as the sum of Alice's and Bob's, so a test has to know
// which of the two has been counted so far.
class CountersNetTest : public SyncNetTest {
 protected:
  void SetUp() override {
    SyncNetTest::SetUp();
    store_alice_and_bob();
    client().control("DELETE", "/_fake/requests");
  }

  // Hands back the operation after running it, so a test can check its error in the same
  // expression.
  std::shared_ptr<VLMCountersFoldersConnOperation> count(std::shared_ptr<VLMAccountShadow> shadow) {
    auto op = std::make_shared<VLMCountersFoldersConnOperation>();
    op->account_shadow = std::move(shadow);
    return run_one(op);
  }
  // The shadow is made inside the read, while the folder is at hand; the shadow is what an
  // operation takes as input.
  std::shared_ptr<VLMFolderShadow> folder_shadow(const std::shared_ptr<VLMAccountShadow>& shadow,
                                                 const std::string& label_id) {
    return with_folder(shadow, label_id, [](const VLMFolder& f) { return VLMFolderShadow::make(f); });
  }

};

TEST_F(CountersNetTest, OneBatchCountsTheSystemFoldersAndTheUnifiedFoldersSumThem) {
  ASSERT_FALSE(count(alice)->error());
  ASSERT_FALSE(count(bob)->error());

  const auto logged = gmail_requests();
  // Each batch is logged as one entry for itself plus one for each part: 2 × (1 + 6) = 14. Index 0
  // is Alice's batch, 1 to 6 its parts, 7 Bob's batch and 8 his first part. This is an ASSERT
  // because the fixed indexes below need those entries to exist.
  ASSERT_EQ(logged.size(), 14u) << "two batches of six parts";
  EXPECT_EQ(logged[0].value("api_method", ""), "batch");
  EXPECT_EQ(logged[0].value("batch_parts", 0), 6);
  EXPECT_EQ(logged[1].value("account", ""), alice_mail) << "the parts name the account";
  // The batch's own sequence number finds its parts; the vector comparison fixes their order as
  // well as their labels.
  EXPECT_EQ(batch_labels(logged[0].value("seq", -1)),
            (std::vector<std::string>{"INBOX", "STARRED", "SPAM", "DRAFT", "TRASH", "SENT"}));
  EXPECT_EQ(logged[8].value("account", ""), bob_mail);

  const struct {
    const char* label;
    folder_type type;
  } system[] = {{"INBOX", folder_type::inbox}, {"STARRED", folder_type::starred}, {"SPAM", folder_type::spam},
                {"DRAFT", folder_type::draft}, {"TRASH", folder_type::trash},     {"SENT", folder_type::sent}};
  // Both accounts have been counted by now, so the unified folder of each type must equal the sum,
  // value by value.
  for (const auto& folder : system) {
    const Counters a = fake_counters(alice_mail, folder.label);
    const Counters b = fake_counters(bob_mail, folder.label);
    EXPECT_EQ(counters(alice, folder.label), a) << folder.label;
    EXPECT_EQ(counters(bob, folder.label), b) << folder.label;
    EXPECT_EQ(unified_counters(folder.type), plus(a, b)) << folder.label;
  }
  EXPECT_GT(unified_counters(folder_type::inbox)[0], counters(alice, "INBOX")[0]) << "both accounts count";
  // All Mail is not among the six batch parts, so its counters keep their initial zeros.
  EXPECT_EQ(counters(alice, "ALL MAIL"), (Counters{0, 0, 0, 0}));
}

TEST_F(CountersNetTest, APartFailingForGoodStoresNothingAndFailsTheStep) {
  // The fault hits one part, not the whole batch, and the count of -1 keeps it failing where a
  // count of 1 would let a second try through.
  client().control("POST", "/_fake/faults",
                   {{"path", "/gmail/v1/users/me/labels/SPAM"}, {"scope", "part"}, {"status", 500}, {"count", -1}});
  auto op = count(alice);
  ASSERT_TRUE(op->error());
  EXPECT_EQ(op->error()->code(), 500);
  // The fault was set on SPAM alone, yet INBOX stays at zero too: one failed part keeps the whole
  // batch out of the store, and so out of the unified sums.
  EXPECT_EQ(counters(alice, "INBOX"), (Counters{0, 0, 0, 0}));
  EXPECT_EQ(unified_counters(folder_type::inbox), (Counters{0, 0, 0, 0}));
}

TEST_F(CountersNetTest, OneFolderStoresItsCountersAllMailAsksNothingAndAUserLabelChangesNoSum) {
  // Counting Bob first makes the unified Inbox equal his counters alone, since Alice's are still
  // zero. That gives the later checks a sum that a wrong update would visibly alter.
  ASSERT_FALSE(count(bob)->error());
  const Counters sums = unified_counters(folder_type::inbox);
  // Without this, Bob's batch would still be in the log and the empty-log check for All Mail would
  // fail.
  client().control("DELETE", "/_fake/requests");

  auto all_mail = std::make_shared<VLMSingleFolderInfoConnOperation>();
  all_mail->folder_shadow = folder_shadow(alice, "ALL MAIL");
  ASSERT_FALSE(run_one(all_mail)->error());
  EXPECT_TRUE(gmail_requests().empty());

  auto work = std::make_shared<VLMSingleFolderInfoConnOperation>();
  work->folder_shadow = folder_shadow(alice, "Label_1");
  ASSERT_FALSE(run_one(work)->error()) << work->error()->text();
  EXPECT_EQ(count_requests("gmail.users.labels.get"), 1);
  EXPECT_EQ(counters(alice, "Label_1"), fake_counters(alice_mail, "Label_1"));
  EXPECT_GT(counters(alice, "Label_1")[0], 0);
  // Label_1 has no part in the unified Inbox, so storing its counters must leave Bob's figures as
  // they were.
  EXPECT_EQ(unified_counters(folder_type::inbox), sums);

  auto inbox = std::make_shared<VLMSingleFolderInfoConnOperation>();
  inbox->folder_shadow = folder_shadow(alice, "INBOX");
  ASSERT_FALSE(run_one(inbox)->error());
  // Alice's Inbox goes from zero to its real counters, so the new sum is the old one (Bob's) plus
  // hers.
  EXPECT_EQ(unified_counters(folder_type::inbox), plus(sums, fake_counters(alice_mail, "INBOX")));

  // An operation without a folder ends with missing_folder, while a folder of the unified account
  // ends with missing_account: this operation does not split a unified folder into real ones.
  auto missing = run_one(std::make_shared<VLMSingleFolderInfoConnOperation>());
  EXPECT_TRUE(missing->error()->is(data_error::missing_folder));
  auto unified = std::make_shared<VLMSingleFolderInfoConnOperation>();
  unified->folder_shadow = stack().perform_read([&](nova::data::Transaction& t) {
    return VLMFolderShadow::make(
        VLMAccountUtility::folder_of_type(VLMAccountQueryUtility::fetch_all_account(t), raw_value(folder_type::inbox)));
  });
  EXPECT_TRUE(run_one(unified)->error()->is(data_error::missing_account));
}

TEST_F(CountersNetTest, TheUnifiedInboxAsksEachAccountInTurn) {
  auto op = std::make_shared<VLMFolderInfoConnOperation>();
  op->folder = stack().perform_read([&](nova::data::Transaction& t) {
    return VLMShadowRef<VLMFolder>(
        VLMAccountUtility::folder_of_type(VLMAccountQueryUtility::fetch_all_account(t), raw_value(folder_type::inbox)));
  });
  // The returned pointer can be dropped because op still holds the same operation, whose error is
  // read next.
  run_one(op);
  ASSERT_FALSE(op->error()) << op->error()->text();

  const auto logged = gmail_requests();
  ASSERT_EQ(logged.size(), 2u);
  for (size_t i = 0; i < logged.size(); ++i) {
    EXPECT_EQ(logged[i].value("api_method", ""), "gmail.users.labels.get");
    EXPECT_EQ(logged[i].value("path", ""), gmail + "/labels/INBOX");
    EXPECT_FALSE(logged[i].contains("batch")) << "single calls";
  }
  // The requests follow account order, Alice before Bob, which the title's "in turn" relies on.
  EXPECT_EQ(logged[0].value("account", ""), alice_mail);
  EXPECT_EQ(logged[1].value("account", ""), bob_mail);
  EXPECT_EQ(unified_counters(folder_type::inbox),
            plus(fake_counters(alice_mail, "INBOX"), fake_counters(bob_mail, "INBOX")));
  // Sent was never asked for, so it stays at zero even though both accounts have such a folder.
  EXPECT_EQ(unified_counters(folder_type::sent), (Counters{0, 0, 0, 0})) << "only the Inbox is summed";
}

}  // namespace
