// The counter steps on a fixture store: which label ids are asked for, how fetched labels are
// stored, and the unified account's sums.
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Operations/VLMOperationChain.h"
#include "Platform/Google/ServiceQuery.h"
#include "Store/Shadows/VLMAccountShadow.h"
#include "Store/Folders/VLMGmailLabel.h"
#include "Store/Shadows/VLMFolderShadow.h"
#include "Sync/Folders/VLMCountersElegibileFoldersDataOperation.h"
#include "Sync/Folders/VLMCountersFoldersUpdateAllAccountDataOperation.h"
#include "Sync/Folders/VLMCountersFoldersUpdateDataOperation.h"
#include "Sync/Folders/VLMFolderShadowList.h"
#include "Sync/Folders/VLMFoldersInfoBatchGmailOperation.h"
#include "FolderSyncFixture.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using Counters = std::array<std::int64_t, 4>;  // messages total, messages unread, threads total, threads unread

class FolderCountersTest : public VLMFolderSyncFixture {
 protected:
  Counters counters(const Box& box, folder_type type) {
    return stack->perform_read([&](Transaction& t) {
      const VLMFolder f = box.folder(t, type);
      return Counters{f.gmailMessagesTotal(), f.gmailMessagesUnread(), f.gmailThreadsTotal(), f.gmailThreadsUnread()};
    });
  }
  void set_counters(const Box& box, folder_type type, Counters c) {
    stack->perform_sync([&](Transaction& t) {
      const VLMFolder f = box.folder(t, type);
      f.set_gmailMessagesTotal(c[0]);
      f.set_gmailMessagesUnread(c[1]);
      f.set_gmailThreadsTotal(c[2]);
      f.set_gmailThreadsUnread(c[3]);
    });
  }
  std::shared_ptr<VLMAccountShadow> shadow(const Box& box) {
    return stack->perform_read([&](Transaction& t) { return VLMAccountShadow::make(box.in(t)); });
  }

  // Runs `step` after an operation that finished with `input`.
  template <class Op>
  std::shared_ptr<Op> run_after(VLMValue input, std::shared_ptr<Op> step) {
    return run_after_on(queue, std::move(input), std::move(step));
  }

  std::shared_ptr<VLMCountersFoldersUpdateDataOperation> store_for(const Box& box, VLMValue input) {
    auto op = std::make_shared<VLMCountersFoldersUpdateDataOperation>();
    op->account_shadow = shadow(box);
    return run_after(std::move(input), op);
  }
};

TEST_F(FolderCountersTest, TheEligibleFoldersAreTheSystemFoldersInMenuOrderOrTheTypesAsked) {
  stack->perform_sync([&](Transaction& t) { cat.folder(t, folder_type::draft).set_gmailLabelId(std::nullopt); });
  auto eligible = [&](const Box& box, std::optional<std::vector<folder_type>> types) {
    auto op = std::make_shared<VLMCountersElegibileFoldersDataOperation>();
    op->account_shadow = shadow(box);
    op->folder_types = std::move(types);
    return run(op)->typed_result().value_or(std::vector<std::string>{"failed"});
  };
  EXPECT_EQ(eligible(ann, std::nullopt), (std::vector<std::string>{"INBOX", "STARRED", "SPAM", "DRAFT", "TRASH", "SENT"}));
  EXPECT_EQ(eligible(ben, std::nullopt), (std::vector<std::string>{"INBOX", "STARRED", "DRAFT", "TRASH", "SENT"}));
  EXPECT_EQ(eligible(cat, std::nullopt), (std::vector<std::string>{"INBOX", "STARRED", "SPAM", "TRASH", "SENT"}));
  EXPECT_EQ(eligible(ann, std::vector{folder_type::generic, folder_type::sent, folder_type::important}),
            (std::vector<std::string>{"Label_1", "SENT"}));
  EXPECT_EQ(eligible(ann, std::vector<folder_type>{}), std::vector<std::string>{});

  auto gone = std::make_shared<VLMCountersElegibileFoldersDataOperation>();
  EXPECT_TRUE(run(gone)->error()->is(data_error::missing_account));
}

TEST_F(FolderCountersTest, TheBatchAsksForEachLabelInOrderAndNeedsIdsBeforeItSends) {
  auto query_after = [&](VLMValue input) -> nova::google::ServiceQuery {
    auto previous = std::make_shared<VLMBaseOperation>();
    previous->set_execute_block([input](VLMBaseOperation& op) { op.finish(input, std::nullopt); });
    run(previous);
    VLMFoldersInfoBatchGmailOperation batch;
    batch.add_dependency(previous);
    return batch.build_query();
  };
  const auto paths = [](const nova::google::ServiceQuery& query) {
    std::vector<std::string> all;
    for (const auto& part : std::get<nova::google::BatchQuery>(query).parts) all.push_back(part.query.method + " " + part.query.path);
    return all;
  };
  EXPECT_EQ(paths(query_after(std::vector<std::string>{"INBOX", "Label_1/x"})),
            (std::vector<std::string>{"GET /gmail/v1/users/me/labels/INBOX", "GET /gmail/v1/users/me/labels/Label_1%2Fx"}));
  const VLMFolderShadowList shadows = stack->perform_read(
      [&](Transaction& t) { return VLMFolderShadowList{VLMFolderShadow::make(ben.folder(t, folder_type::trash))}; });
  EXPECT_EQ(paths(query_after(shadows)), std::vector<std::string>{"GET /gmail/v1/users/me/labels/TRASH"});

  auto fails_with = [&](VLMValue input) {
    try {
      query_after(std::move(input));
    } catch (const VLMError& error) {
      return error;
    }
    return VLMError(data_error::generic_error);
  };
  EXPECT_TRUE(fails_with(std::vector<std::string>{}).is(gmail_error::no_query));
  EXPECT_TRUE(fails_with(std::string("INBOX")).is(data_error::missing_folders));
  EXPECT_TRUE(fails_with(VLMValue()).is(data_error::missing_folders));
}

TEST_F(FolderCountersTest, FetchedLabelsAreStoredAndACounterALabelLeavesOutKeepsItsValue) {
  set_counters(ann, folder_type::inbox, {9, 9, 9, 9});
  VLMGmailLabel inbox;
  inbox.id = "INBOX";
  inbox.messagesTotal = 12;
  inbox.threadsTotal = 10;
  inbox.threadsUnread = 2;  // no messagesUnread
  ASSERT_FALSE(store_for(ann, inbox)->error());
  EXPECT_EQ(counters(ann, folder_type::inbox), (Counters{12, 9, 10, 2}));

  VLMGmailLabel unknown;
  unknown.id = "Label_404";
  unknown.messagesTotal = 1;
  EXPECT_FALSE(store_for(ann, unknown)->error()) << "a label without folder stores nothing";

  nova::google::BatchResult batch;
  batch.successes["item-1"] = R"({"id": "SENT", "messagesTotal": 4, "messagesUnread": 0, "threadsTotal": 3, "threadsUnread": 0})";
  batch.successes["item-2"] = R"({"id": "Label_404", "messagesTotal": 5})";
  batch.successes["item-3"] = "";
  ASSERT_FALSE(store_for(ann, batch)->error());
  EXPECT_EQ(counters(ann, folder_type::sent), (Counters{4, 0, 3, 0}));
}

TEST_F(FolderCountersTest, ABatchWithAFailedPartStoresNothingAndFailsWithTheFailure) {
  nova::google::BatchResult batch;
  batch.successes["item-1"] = R"({"id": "INBOX", "messagesTotal": 4})";
  nova::google::GoogleError failure;
  failure.http_status = 500;
  failure.code = 500;
  failure.message = "Backend Error";
  batch.failures["item-2"] = failure;
  nova::test::LogCapture log;
  auto op = store_for(ann, batch);
  ASSERT_TRUE(op->error());
  EXPECT_EQ(op->error()->code(), 500);
  EXPECT_EQ(counters(ann, folder_type::inbox), (Counters{0, 0, 0, 0}));
  EXPECT_NE(log.text().find("collect_batch_errors batch error"), std::string::npos);

  auto gone = std::make_shared<VLMCountersFoldersUpdateDataOperation>();
  EXPECT_TRUE(run_after(VLMGmailLabel{}, gone)->error()->is(data_error::missing_account));
}

TEST_F(FolderCountersTest, TheUnifiedFoldersHoldTheSumsOverTheEnabledAccountsOnly) {
  for (const Box* box : {&dan, &ann, &ben, &cat, &alias}) {
    const std::int64_t n = box == &dan ? 1000 : box == &alias ? 500 : box == &ann ? 1 : box == &ben ? 10 : 100;
    for (const auto& [type, folder] : box->folders) set_counters(*box, type, {n, 2 * n, 3 * n, 4 * n});
  }
  set_counters(unified, folder_type::all_mail, {7, 7, 7, 7});

  auto sums = std::make_shared<VLMCountersFoldersUpdateAllAccountDataOperation>();
  sums->folders_type = std::vector{folder_type::inbox};
  ASSERT_FALSE(run(sums)->error());
  EXPECT_EQ(counters(unified, folder_type::inbox), (Counters{111, 222, 333, 444}));
  EXPECT_EQ(counters(unified, folder_type::spam), (Counters{0, 0, 0, 0})) << "only the types asked for";

  ASSERT_FALSE(run(std::make_shared<VLMCountersFoldersUpdateAllAccountDataOperation>())->error());
  for (folder_type type : {folder_type::inbox, folder_type::starred, folder_type::draft, folder_type::trash, folder_type::sent})
    EXPECT_EQ(counters(unified, type), (Counters{111, 222, 333, 444})) << raw_value(type);
  EXPECT_EQ(counters(unified, folder_type::spam), (Counters{101, 202, 303, 404})) << "Ben has no Spam";
  EXPECT_EQ(counters(unified, folder_type::all_mail), (Counters{7, 7, 7, 7})) << "All Mail is no system folder";
}

}  // namespace
