// The merge of an account's Gmail labels into its folders, on a fixture store.
#include "Accounts/Folders/VLMGmailLabelList.h"
#include "Accounts/Folders/VLMListFoldersDataOperation.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Operations/VLMOperationChain.h"
#include "Platform/Dispatch/OperationQueue.h"
#include "Store/Accounts/VLMAccountUtility.h"
#include "Store/Shadows/VLMAccountShadow.h"
#include "Store/StoreFixture.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

using nova::data::Transaction;

namespace {

// Labels as labels.list gives them (no counters).
const char* kListed = R"({"labels": [
  {"id": "INBOX", "name": "INBOX", "type": "system", "messageListVisibility": "hide", "labelListVisibility": "labelShow"},
  {"id": "CATEGORY_SOCIAL", "name": "CATEGORY_SOCIAL", "type": "system"},
  {"id": "Label_1", "name": "Work", "type": "user", "color": {"textColor": "#ffffff", "backgroundColor": "#16a766"}},
  {"id": "Label_2", "name": "Work/Clients/2020", "type": "user", "labelListVisibility": "labelShowIfUnread"},
  {"name": "no id"}
]})";

struct FolderRow {
  std::optional<std::string> path;
  std::optional<std::string> name;
  int type = 0;
  int visible = 0;
  std::optional<std::string> color;
  std::optional<std::string> background;
  std::optional<std::string> list_visibility;
  std::int64_t threads_total = 0;
  bool in_account = false;
};

class ListFoldersMergeTest : public VLMStoreFixture {
 protected:
  void SetUp() override {
    VLMStoreFixture::SetUp();
    nova::data::Stack::set_default_stack(stack);
    shadow_ = stack->perform_sync([](Transaction& t) {
      VLMAccount account = VLMAccount::create(t);
      account.set_mail(std::string("alice@example.org"));
      return VLMAccountShadow::make(account);
    });
  }
  void TearDown() override { nova::data::Stack::set_default_stack(nullptr); }

  bool merge(const std::string& answer, bool calculate_counters = true) {
    const VLMGmailLabelList labels = vlm_gmail_label::list_from_json(answer);
    return stack->perform_sync([&](Transaction& t) {
      return VLMListFoldersDataOperation::sync_folders(shadow_->account.in(t), labels, calculate_counters, t);
    });
  }

  // Every folder in the store by label id.
  std::map<std::string, FolderRow> folders() {
    return stack->perform_read([](Transaction& t) {
      std::map<std::string, FolderRow> all;
      for (const VLMFolder& folder : VLMFolder::fetch(t, VLMFolder::request())) {
        all[folder.gmailLabelId().value_or("")] = {folder.path(),          folder.name(),
                                                   folder.folderType(),    folder.folder_visible(),
                                                   folder.folder_color(),  folder.folder_bg_color(),
                                                   folder.gmailLabelListVisibility(),
                                                   folder.gmailThreadsTotal(), static_cast<bool>(folder.account())};
      }
      return all;
    });
  }

  std::shared_ptr<VLMAccountShadow> shadow_;
};

TEST_F(ListFoldersMergeTest, TheFirstListingMakesEveryLabelWithAnIdAFolderAndTheSecondChangesNothing) {
  nova::test::LogCapture log;
  EXPECT_TRUE(merge(kListed));
  EXPECT_NE(log.text().find("sync_folders added 4 deleted 0 updated 0"), std::string::npos) << log.text();

  auto all = folders();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all["INBOX"].type, 1);
  EXPECT_EQ(all["INBOX"].visible, 1);
  EXPECT_EQ(all["CATEGORY_SOCIAL"].type, 302);
  EXPECT_EQ(all["Label_1"].color, "#ffffff");
  EXPECT_EQ(all["Label_1"].background, "#16a766");
  EXPECT_EQ(all["Label_2"].path, "Work/Clients/2020");
  EXPECT_EQ(all["Label_2"].name, "2020");
  EXPECT_EQ(all["Label_2"].type, 2000);
  EXPECT_EQ(all["Label_2"].list_visibility, "labelShowIfUnread");
  for (const auto& [id, row] : all) EXPECT_TRUE(row.in_account) << id;

  EXPECT_FALSE(merge(kListed));
  EXPECT_EQ(folders().size(), 4u);
  EXPECT_EQ(log.text().find("sync_folders added 0"), std::string::npos);
}

TEST_F(ListFoldersMergeTest, ANameOrColourChangeIsAnUpdateAndAVisibilityChangeIsNot) {
  merge(kListed);
  nova::test::LogCapture log;
  EXPECT_TRUE(merge(R"({"labels": [
    {"id": "INBOX", "name": "INBOX", "labelListVisibility": "labelHide"},
    {"id": "Label_1", "name": "Job"},
    {"id": "Label_2", "name": "Work/Clients/2020", "labelListVisibility": "labelShow"}]})"));
  EXPECT_NE(log.text().find("sync_folders added 0 deleted 0 updated 1"), std::string::npos) << log.text();

  auto all = folders();
  EXPECT_EQ(all["Label_1"].path, "Job");
  EXPECT_EQ(all["Label_1"].name, "Work");  // the name keeps the old last component
  EXPECT_EQ(all["Label_1"].color, std::nullopt);
  EXPECT_EQ(all["Label_1"].background, std::nullopt);
  EXPECT_EQ(all["Label_2"].list_visibility, "labelShowIfUnread");
  // Labels no longer listed keep their folders, still in the account.
  EXPECT_TRUE(all["CATEGORY_SOCIAL"].in_account);

  // An empty colour text differs from no colour.
  EXPECT_TRUE(merge(R"({"labels": [{"id": "Label_1", "name": "Job", "color": {"textColor": "", "backgroundColor": ""}}]})"));
  EXPECT_EQ(folders()["Label_1"].color, "");
}

TEST_F(ListFoldersMergeTest, CountersTheLabelsCarryAreCopiedOnlyWhenAsked) {
  merge(kListed);
  const std::string counted = R"({"labels": [{"id": "INBOX", "name": "INBOX", "threadsTotal": 12}]})";
  EXPECT_FALSE(merge(counted, false));
  EXPECT_EQ(folders()["INBOX"].threads_total, 0);
  EXPECT_FALSE(merge(counted, true));  // counters are not a change of the folder list
  EXPECT_EQ(folders()["INBOX"].threads_total, 12);
  EXPECT_FALSE(merge(R"({"labels": [{"id": "INBOX", "name": "INBOX"}]})", true));
  EXPECT_EQ(folders()["INBOX"].threads_total, 12);  // a counter the label leaves out stays
}

TEST_F(ListFoldersMergeTest, AFolderWithoutLabelIdIsNeverMatched) {
  stack->perform_sync([&](Transaction& t) {
    VLMFolder local = VLMFolder::create(t);
    local.set_path(std::string("INBOX"));
    local.set_account(shadow_->account.in(t));
  });
  EXPECT_TRUE(merge(R"({"labels": [{"id": "INBOX", "name": "INBOX"}]})"));
  auto all = folders();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[""].path, "INBOX");
  EXPECT_EQ(all["INBOX"].type, 1);
}

TEST_F(ListFoldersMergeTest, TheStepTakesTheListingBeforeItAndFailsWithoutAccountOrLabels) {
  nova::OperationQueue queue("list-folders-merge-test");
  auto run = [&](std::shared_ptr<VLMAccountShadow> shadow, VLMValue previous_result) {
    auto previous = std::make_shared<VLMBaseOperation>();
    previous->set_execute_block([previous_result](VLMBaseOperation& op) { op.finish(previous_result, std::nullopt); });
    auto step = std::make_shared<VLMListFoldersDataOperation>();
    step->account_shadow = std::move(shadow);
    add_chain(queue, {previous, step});
    step->wait_until_finished();
    return step;
  };
  const VLMGmailLabelList listed = vlm_gmail_label::list_from_json(kListed);

  auto merged = run(shadow_, listed);
  ASSERT_FALSE(merged->error()) << merged->error()->text();
  EXPECT_EQ(merged->typed_result(), true);
  EXPECT_EQ(folders().size(), 4u);

  EXPECT_TRUE(run(nullptr, listed)->error()->is(data_error::missing_account));
  EXPECT_TRUE(run(shadow_, std::string(kListed))->error()->is(data_error::missing_account));  // no listing
  stack->perform_sync([&](Transaction& t) { t.delete_object(shadow_->account.in(t).object()); });
  EXPECT_TRUE(run(shadow_, listed)->error()->is(data_error::missing_account));
}

}  // namespace
