// The merge of an account's Gmail labels into its folders, on a fixture store.
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Operations/VLMOperationChain.h"
#include "Platform/Dispatch/OperationQueue.h"
#include "Store/Accounts/VLMAccountUtility.h"
#include "Store/Shadows/VLMAccountShadow.h"
#include "Store/StoreFixture.h"
#include "Sync/Folders/VLMGmailLabelList.h"
#include "Sync/Folders/VLMListFoldersDataOperation.h"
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
  {"id": "SENT", "name": "SENT", "type": "system"},
  {"id": "SPAM", "name": "SPAM", "type": "system"},
  {"id": "CATEGORY_SOCIAL", "name": "CATEGORY_SOCIAL", "type": "system"},
  {"id": "Label_2", "name": "Work/Clients/2020", "type": "user", "labelListVisibility": "labelShowIfUnread",
   "color": {"textColor": "#ffffff", "backgroundColor": "#16a766"}},
  {"name": "no id"}
]})";

// Plain copies of a folder's values, usable after the read transaction has ended. The optionals
// keep an absent text apart from an empty one, which the colour cases depend on.
struct FolderRow {
  std::optional<std::string> path;
  std::optional<std::string> name;
  int type = 0;
  int visible = 0;
  std::optional<std::string> color;
  std::optional<std::string> background;
  std::optional<std::string> list_visibility;
  bool in_account = false;
  std::size_t messages = 0;
};

class ListFoldersMergeTest : public VLMStoreFixture {
 protected:
  // The default stack is shared state outside the fixture, so it can be set only after the base
  // SetUp has made this test's stack, and TearDown clears it again. The account's shadow is kept
  // because a record belongs to its transaction.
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

  // Parses the answer first, then runs the merge in one write transaction, where the shadow is
  // resolved to the account. The returned flag tells whether the merge counts as a change, which
  // is not the same as the store being untouched.
  bool merge(const std::string& answer) {
    const VLMGmailLabelList labels = vlm_gmail_label::list_from_json(answer);
    return stack->perform_sync([&](Transaction& t) {
      return VLMListFoldersDataOperation::sync_folders(shadow_->account.in(t), labels, t);
    });
  }

  // Every folder in the store by label id; when two share an id, the one in the account.
  std::multimap<std::string, FolderRow> all_folders() {
    return stack->perform_read([](Transaction& t) {
      std::multimap<std::string, FolderRow> all;
      // The request has no account condition, so detached folders are returned too.
      for (const VLMFolder& folder : VLMFolder::fetch(t, VLMFolder::request())) {
        // A folder without a label id is filed under the empty key. The values are given in the
        // order of FolderRow's fields, so a new field must be added at the same place in both.
        all.emplace(folder.gmailLabelId().value_or(""),
                    FolderRow{folder.path(), folder.name(), folder.folderType(), folder.folder_visible(),
                              folder.folder_color(), folder.folder_bg_color(), folder.gmailLabelListVisibility(),
                              static_cast<bool>(folder.account()), folder.messages_count()});
      }
      return all;
    });
  }
  // Leaves out detached folders, so a detached one with the same label id cannot hide the one in
  // use. Two folders of the account with one id would collapse into one entry here; tests that
  // look for duplicates count all_folders() instead.
  std::map<std::string, FolderRow> folders() {
    std::map<std::string, FolderRow> in_account;
    for (const auto& [id, row] : all_folders())
      if (row.in_account) in_account[id] = row;
    return in_account;
  }

  std::shared_ptr<VLMAccountShadow> shadow_;
};

TEST_F(ListFoldersMergeTest, TheFirstListingMakesEveryLabelWithAnIdAFolderPlusAllMailAndTheSecondChangesNothing) {
  // The capture has to exist before the merge to catch its log line.
  nova::test::LogCapture log;
  // Five of the six entries carry an id and are added; the one without is skipped. All Mail is
  // made as well but not counted in the line, so the log says 5 while the account has 6 folders.
  EXPECT_TRUE(merge(kListed));
  EXPECT_NE(log.text().find("sync_folders added 5 deleted 0 updated 0"), std::string::npos) << log.text();

  auto all = folders();
  ASSERT_EQ(all.size(), 6u);
  // INBOX comes out visible although its messageListVisibility is "hide", while Label_2 with
  // "labelShowIfUnread" does not.
  const struct {
    const char* id;
    int type;
    int visible;
  } expected[] = {{"INBOX", 1, 1}, {"SENT", 3, 1}, {"SPAM", 5, 1}, {"CATEGORY_SOCIAL", 302, 0}, {"Label_2", 2000, 0}};
  // Indexing a missing id would insert an empty row with type 0, so a folder that was not made
  // shows up as a wrong type.
  for (const auto& e : expected) {
    EXPECT_EQ(all[e.id].type, e.type) << e.id;
    EXPECT_EQ(all[e.id].visible, e.visible) << e.id;
  }
  // The path keeps the whole nested label name, and the name is the part after the last slash.
  EXPECT_EQ(all["Label_2"].path, "Work/Clients/2020");
  EXPECT_EQ(all["Label_2"].name, "2020");
  EXPECT_EQ(all["Label_2"].color, "#ffffff");
  EXPECT_EQ(all["Label_2"].background, "#16a766");
  EXPECT_EQ(all["Label_2"].list_visibility, "labelShowIfUnread");
  for (const auto& [id, row] : all) EXPECT_NE(row.path, "Work") << "no folder is made for a parent of a nested label";
  const FolderRow& all_mail = all["ALL MAIL"];
  EXPECT_EQ(all_mail.type, 50);
  EXPECT_EQ(all_mail.path, "ALL MAIL");
  EXPECT_EQ(all_mail.visible, 1);
  EXPECT_EQ(all_mail.color, std::nullopt);

  // The whole store is counted, not just the account, so folders that were detached and made again
  // would show as more than six.
  EXPECT_FALSE(merge(kListed));
  EXPECT_EQ(all_folders().size(), 6u);
  // The capture still holds the first merge's line, but that one says "added 5", so this search
  // finds a line of the second merge only.
  EXPECT_EQ(log.text().find("sync_folders added 0"), std::string::npos) << "an unchanged listing writes no line";
}

TEST_F(ListFoldersMergeTest, MatchingFoldersWithoutAllMailGetItAndStillReportNoChange) {
  merge(kListed);
  // All Mail is looked up by its type, 50, and removed from the store altogether, not just
  // detached.
  stack->perform_sync([&](Transaction& t) {
    t.delete_object(VLMAccountUtility::folder_of_type(shadow_->account.in(t), 50).object());
  });
  ASSERT_EQ(folders().count("ALL MAIL"), 0u);
  // False here does not mean that nothing was written: the missing folder is made again, but the
  // return value covers the listed labels alone.
  EXPECT_FALSE(merge(kListed));
  EXPECT_EQ(folders()["ALL MAIL"].type, 50);
  EXPECT_EQ(all_folders().count("ALL MAIL"), 1u) << "one All Mail folder only";
}

TEST_F(ListFoldersMergeTest, AListingWithoutLabelsDetachesEveryLabelledFolderButAllMail) {
  merge(kListed);
  stack->perform_sync([&](Transaction& t) {
    const VLMAccount account = shadow_->account.in(t);
    VLMFolder local = VLMFolder::create(t);  // no label id: never matched nor detached
    local.set_path(std::string("Local"));
    local.set_account(account);
    VLMMessage message = VLMMessage::create(t);
    message.set_account(account);
    // The message is put in the Inbox before the merge, so the test can show that detaching a
    // folder does not take its messages away.
    message.set_folders({VLMAccountUtility::folder_with_label_id(account, "INBOX")});
  });
  // Started after the first merge, so its text holds no line about the five folders being added.
  nova::test::LogCapture log;
  // The answer has no labels key at all and is treated as a listing of nothing. The five label
  // folders count as deleted; All Mail and the folder without a label id do not.
  EXPECT_TRUE(merge("{}"));
  EXPECT_NE(log.text().find("sync_folders added 0 deleted 5 updated 0"), std::string::npos) << log.text();

  auto in_account = folders();
  ASSERT_EQ(in_account.size(), 2u);
  EXPECT_EQ(in_account["ALL MAIL"].type, 50);
  EXPECT_EQ(in_account[""].path, "Local");
  // The detached folders stay in the store, without account, with their messages.
  auto all = all_folders();
  // Five detached folders, All Mail and the local one make seven.
  EXPECT_EQ(all.size(), 7u);
  EXPECT_FALSE(all.find("SPAM")->second.in_account);
  EXPECT_EQ(all.find("INBOX")->second.messages, 1u);
  // An empty array counts like a missing key. The detached folders no longer belong to the
  // account, so they are not deleted a second time and the merge reports no change.
  EXPECT_FALSE(merge(R"({"labels": []})"));
}

TEST_F(ListFoldersMergeTest, ANameOrColourChangeIsAnUpdateAndAVisibilityChangeIsNot) {
  merge(kListed);
  // The cases build on each other in one store, so their order matters. The first changes a
  // visibility alone, the second renames the label, the third drops the colours the second still
  // had, and the fourth goes from no colour to an empty text.
  const struct {
    const char* label;  // the new form of Label_2
    bool update;
    std::optional<std::string> path;
    std::optional<std::string> color;
    std::optional<std::string> background;
  } cases[] = {
      {R"({"id": "Label_2", "name": "Work/Clients/2020", "labelListVisibility": "labelShow",
           "color": {"textColor": "#ffffff", "backgroundColor": "#16a766"}})",
       false, "Work/Clients/2020", "#ffffff", "#16a766"},
      {R"({"id": "Label_2", "name": "Work/Customers/2020", "color": {"textColor": "#ffffff", "backgroundColor": "#16a766"}})",
       true, "Work/Customers/2020", "#ffffff", "#16a766"},
      {R"({"id": "Label_2", "name": "Work/Customers/2020"})", true, "Work/Customers/2020", std::nullopt, std::nullopt},
      // An empty colour text differs from no colour.
      {R"({"id": "Label_2", "name": "Work/Customers/2020", "color": {"textColor": "", "backgroundColor": "#ffffff"}})",
       true, "Work/Customers/2020", "", "#ffffff"},
  };
  for (const auto& c : cases) {
    // The other four labels must be in every listing. Without them their folders would be
    // detached, and the merge would report a change that has nothing to do with Label_2.
    const std::string others = R"({"id": "INBOX", "name": "INBOX"}, {"id": "SENT", "name": "SENT"},
      {"id": "SPAM", "name": "SPAM"}, {"id": "CATEGORY_SOCIAL", "name": "CATEGORY_SOCIAL"})";
    // A new capture per case keeps the update line of one case out of the next.
    nova::test::LogCapture log;
    EXPECT_EQ(merge(R"({"labels": [)" + others + ", " + c.label + "]}"), c.update) << c.label;
    // Compares the presence of the line with the expected flag, so a case without an update also
    // proves that no such line was written.
    EXPECT_EQ(log.text().find("sync_folders added 0 deleted 0 updated 1") != std::string::npos, c.update) << log.text();
    const FolderRow row = folders()["Label_2"];
    EXPECT_EQ(row.path, c.path) << c.label;
    EXPECT_EQ(row.name, "2020") << "the name keeps the last component it was made with";
    EXPECT_EQ(row.color, c.color) << c.label;
    EXPECT_EQ(row.background, c.background) << c.label;
    EXPECT_EQ(row.list_visibility, "labelShowIfUnread") << "visibilities are stored only when the folder is made";
  }
}

TEST_F(ListFoldersMergeTest, ALabelDeletedAndCreatedAgainWithTheSameIdGivesANewFolder) {
  const std::string with = R"({"labels": [{"id": "Label_7", "name": "Trips"}]})";
  merge(with);
  merge("{}");
  EXPECT_TRUE(merge(with));
  const auto all = all_folders();
  // Guards the use of std::next below, which needs a second entry for this id.
  ASSERT_EQ(all.count("Label_7"), 2u);
  const auto first = all.find("Label_7");
  // Entries with equal keys are neighbours in a multimap, so std::next gives the other folder. The
  // flags differ when exactly one of the two is in the account.
  EXPECT_NE(first->second.in_account, std::next(first)->second.in_account) << "the detached folder is not taken back";
  EXPECT_EQ(folders()["Label_7"].path, "Trips");
}

TEST_F(ListFoldersMergeTest, TheStepTakesTheListingBeforeItAndFailsWithoutAccountOrLabels) {
  nova::OperationQueue queue("list-folders-merge-test");
  // Runs the step behind one that finishes with previous_result, which is how it receives the
  // listing. The finished step is returned so that each call can check its result or error.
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
  EXPECT_EQ(folders().size(), 6u);

  EXPECT_TRUE(run(nullptr, listed)->error()->is(data_error::missing_account));
  // The text holds the same JSON, but a string is not a parsed label list, so it counts as no
  // listing. This is reported with the same error as a missing account.
  EXPECT_TRUE(run(shadow_, std::string(kListed))->error()->is(data_error::missing_account));  // no listing
  // The shadow stays valid as an object while the account behind it is deleted, so the failure
  // comes from resolving it in the transaction.
  stack->perform_sync([&](Transaction& t) { t.delete_object(shadow_->account.in(t).object()); });
  EXPECT_TRUE(run(shadow_, listed)->error()->is(data_error::missing_account));
}

}  // namespace
