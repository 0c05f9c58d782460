// Unrolling a folder or a folder type into real folders, and a folder's sidebar visibility.
#include "Core/Errors/VLMErrorEnums.h"
#include "Store/Queries/VLMFolderQueryUtility.h"
#include "Sync/Folders/VLMChangeVisibilityFolderDataOperation.h"
#include "Sync/Folders/VLMUnrollFolderMultipleUtilityOperation.h"
#include "Sync/Folders/VLMUnrollFolderUtilityOperation.h"
#include "FolderSyncFixture.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class FolderUnrollTest : public VLMFolderSyncFixture {
 protected:
  // "mail:label id" of each snapshot, in order.
  static std::vector<std::string> named(const VLMFolderShadowList& shadows) {
    std::vector<std::string> names;
    for (const auto& shadow : shadows) names.push_back(shadow->account_shadow->mail + ":" + shadow->gmail_label_id);
    return names;
  }
};

TEST_F(FolderUnrollTest, ATypeOrAFolderBecomesTheRealFoldersItStandsFor) {
  using Op = VLMUnrollFolderMultipleUtilityOperation;
  const struct {
    const char* what;
    std::function<void(Op&)> set;
    std::vector<std::string> folders;
    const char* warning;
  } cases[] = {
      {"the unified Inbox: one per enabled account, in order",
       [&](Op& op) { op.folder = unified.folders.at(folder_type::inbox); },
       {"ann@example.com:INBOX", "ben@example.com:INBOX", "cat@example.com:INBOX"}, nullptr},
      {"the unified Spam skips the account without Spam",
       [&](Op& op) { op.folder = unified.folders.at(folder_type::spam); },
       {"ann@example.com:SPAM", "cat@example.com:SPAM"}, nullptr},
      {"the type with no account",
       [&](Op& op) { op.folder_typez = folder_type::inbox; },
       {"ann@example.com:INBOX", "ben@example.com:INBOX", "cat@example.com:INBOX"}, nullptr},
      {"the type with the unified account",
       [&](Op& op) {
         op.folder_typez = folder_type::inbox;
         op.folder_type_account = unified.account;
       },
       {"ann@example.com:INBOX", "ben@example.com:INBOX", "cat@example.com:INBOX"}, nullptr},
      {"the type with an enabled account",
       [&](Op& op) {
         op.folder_typez = folder_type::trash;
         op.folder_type_account = cat.account;
       },
       {"cat@example.com:TRASH"}, nullptr},
      {"the type with an account that has no such folder",
       [&](Op& op) {
         op.folder_typez = folder_type::spam;
         op.folder_type_account = ben.account;
       },
       {}, nullptr},
      {"the type with a disabled account",
       [&](Op& op) {
         op.folder_typez = folder_type::inbox;
         op.folder_type_account = dan.account;
       },
       {}, "unroll_folders_type disabled account"},
      {"a type wins over a folder",
       [&](Op& op) {
         op.folder_typez = folder_type::sent;
         op.folder_type_account = ann.account;
         op.folder = unified.folders.at(folder_type::inbox);
       },
       {"ann@example.com:SENT"}, nullptr},
      {"a user label of a real account", [&](Op& op) { op.folder = ann.folders.at(folder_type::generic); },
       {"ann@example.com:Label_1"}, nullptr},
      {"a folder of a disabled account given as folder", [&](Op& op) { op.folder = dan.folders.at(folder_type::inbox); },
       {"dan@example.com:INBOX"}, nullptr},
      {"neither type nor folder", [](Op&) {}, {}, nullptr},
  };
  for (const auto& c : cases) {
    nova::test::LogCapture log;
    auto op = std::make_shared<Op>();
    c.set(*op);
    run(op);
    ASSERT_FALSE(op->error()) << c.what << ": " << op->error()->text();
    ASSERT_TRUE(op->typed_result()) << c.what;
    EXPECT_EQ(named(*op->typed_result()), c.folders) << c.what;
    const std::string logged = log.text();
    EXPECT_EQ(logged.find("unroll_folders") != std::string::npos, c.warning != nullptr) << c.what << ": " << logged;
    if (c.warning) {
      EXPECT_NE(logged.find(c.warning), std::string::npos) << c.what;
    }
  }
}

TEST_F(FolderUnrollTest, AUnifiedFolderOfNoKnownTypeGivesNothingAndBadFoldersFail) {
  VLMShadowRef<VLMFolder> odd, orphan, unlabelled;
  stack->perform_sync([&](Transaction& t) {
    VLMFolder folder = VLMFolder::create(t);
    folder.set_account(unified.in(t));
    folder.set_folderType(999);
    folder.set_gmailLabelId(std::string("ODD"));
    odd = VLMShadowRef<VLMFolder>(folder);
    VLMFolder detached = VLMFolder::create(t);
    detached.set_gmailLabelId(std::string("Label_9"));
    orphan = VLMShadowRef<VLMFolder>(detached);
    ann.folder(t, folder_type::trash).set_gmailLabelId(std::nullopt);
  });

  nova::test::LogCapture log;
  auto multiple = [&](VLMShadowRef<VLMFolder> folder) {
    auto op = std::make_shared<VLMUnrollFolderMultipleUtilityOperation>();
    op->folder = folder;
    return run(op);
  };
  auto unknown = multiple(odd);
  ASSERT_FALSE(unknown->error());
  EXPECT_TRUE(unknown->typed_result()->empty());
  EXPECT_NE(log.text().find("unroll_folders missing folder type"), std::string::npos);
  EXPECT_TRUE(multiple(orphan)->error()->is(data_error::missing_folder));
  EXPECT_TRUE(multiple(unified.folders.at(folder_type::trash))->error()->is(data_error::missing_identifier))
      << "a real folder without label id fails the whole list";

  auto single = [&](VLMShadowRef<VLMFolder> folder) {
    auto op = std::make_shared<VLMUnrollFolderUtilityOperation>();
    op->folder = folder;
    return run(op);
  };
  auto inbox = single(unified.folders.at(folder_type::inbox));
  ASSERT_FALSE(inbox->error());
  EXPECT_EQ(named(*inbox->typed_result()),
            (std::vector<std::string>{"ann@example.com:INBOX", "ben@example.com:INBOX", "cat@example.com:INBOX"}));
  EXPECT_EQ(named(*single(dan.folders.at(folder_type::sent))->typed_result()),
            std::vector<std::string>{"dan@example.com:SENT"});
  EXPECT_TRUE(single(orphan)->error()->is(data_error::missing_account));
  EXPECT_TRUE(single(VLMShadowRef<VLMFolder>())->error()->is(data_error::missing_folder));
  EXPECT_TRUE(single(unified.folders.at(folder_type::trash))->error()->is(data_error::missing_identifier));
}

TEST_F(FolderUnrollTest, HidingTrashTakesItOutOfTheSidebarList) {
  auto sidebar = [&] {
    return stack->perform_read([&](Transaction& t) {
      std::vector<std::string> paths;
      const VLMFetchClauses clauses = VLMFolderQueryUtility::folder_list_clauses(ann.in(t), 2);
      for (const VLMFolder& folder : VLMFolder::fetch(t, clauses.request(VLMFolder::entity())))
        paths.push_back(folder.path().value_or(""));
      return paths;
    });
  };
  auto change = [&](VLMShadowRef<VLMFolder> folder, std::int16_t visible) {
    auto op = std::make_shared<VLMChangeVisibilityFolderDataOperation>();
    op->folder = folder;
    op->folder_visiblex = visible;
    return run(op);
  };
  const auto shown = sidebar();
  ASSERT_NE(std::find(shown.begin(), shown.end(), "TRASH"), shown.end());

  EXPECT_FALSE(change(ann.folders.at(folder_type::trash), 0)->error());
  auto hidden = shown;
  std::erase(hidden, "TRASH");
  EXPECT_EQ(sidebar(), hidden);
  EXPECT_FALSE(change(ann.folders.at(folder_type::trash), 1)->error());
  EXPECT_EQ(sidebar(), shown);
  EXPECT_TRUE(change(VLMShadowRef<VLMFolder>(), 1)->error()->is(data_error::missing_folder));
}

}  // namespace
