// Listing an account's labels into its folders against google-fake.
#include "Accounts/Folders/VLMListFoldersConnOperation.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "StoredAccountNetTest.h"

#include <gtest/gtest.h>

#include <map>

using namespace nova::test;
using nlohmann::json;

namespace {

class FoldersNetTest : public StoredAccountNetTest {
 protected:
  std::shared_ptr<VLMListFoldersConnOperation> list_folders(std::shared_ptr<VLMAccountShadow> shadow) {
    auto op = std::make_shared<VLMListFoldersConnOperation>();
    op->account_shadow = std::move(shadow);
    run(std::vector{op});
    return op;
  }

  // The account's folders: label id → (type, path).
  std::map<std::string, std::pair<int, std::string>> folders(const std::shared_ptr<VLMAccountShadow>& shadow) {
    return stack().perform_read([&](nova::data::Transaction& t) {
      std::map<std::string, std::pair<int, std::string>> all;
      for (const VLMFolder& folder : shadow->account.in(t).folders()) {
        all[folder.gmailLabelId().value_or("")] = {folder.folderType(), folder.path().value_or("")};
      }
      return all;
    });
  }
};

TEST_F(FoldersNetTest, TheLabelsBecomeTheAccountsFoldersWithTheInboxAmongThem) {
  auto shadow = store_account(alice_mail);
  auto op = list_folders(shadow);
  ASSERT_FALSE(op->error()) << op->error()->text();
  EXPECT_EQ(op->typed_result(), true);
  EXPECT_EQ(count_requests("gmail.users.labels.list"), 1);

  const json labels = ok(gmail + "/labels").at("labels");
  const auto stored = folders(shadow);
  ASSERT_EQ(stored.size(), labels.size());
  for (const json& label : labels) {
    ASSERT_EQ(stored.count(label.at("id")), 1u) << label.dump();
    EXPECT_EQ(stored.at(label.at("id")).second, label.at("name")) << label.dump();
  }
  EXPECT_EQ(stored.at("INBOX").first, 1);
  EXPECT_EQ(stored.at("SENT").first, 3);

  const auto again = list_folders(shadow);
  EXPECT_EQ(again->typed_result(), false);
  EXPECT_EQ(folders(shadow).size(), labels.size());
}

TEST_F(FoldersNetTest, AFailedListingFailsTheOperationAndStoresNothing) {
  auto shadow = store_account(alice_mail);
  client().control("POST", "/_fake/faults", {{"path", "/gmail/v1/users/me/labels"}, {"status", 403}, {"count", 1}});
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
}

}  // namespace
