// Creating, renaming, recolouring and deleting labels against google-fake, each followed by a
// new listing that brings the change into the store.
#include "Core/Errors/VLMErrorEnums.h"
#include "Sync/Folders/VLMCRUDFoldersConnOperation.h"
#include "Sync/Folders/VLMListFoldersConnOperation.h"
#include "SyncNetTest.h"

#include <gtest/gtest.h>

using namespace nova::test;
using nlohmann::json;

namespace {

// Holds a plain copy of one stored folder, so label changes can be checked after the read has
// ended. The tests send a create, update, delete or get through one helper, then compare three
// things: the requests logged, the label at the fake and this row from the store. A default row,
// with found false, stands for a label the account has no folder for. Equality covers every field,
// so comparing with an edited copy also shows that nothing else changed.
struct FolderRow {
  bool found = false;
  int type = 0;
  std::optional<std::string> path, name, color, background;
  bool operator==(const FolderRow&) const = default;
};

class FolderCrudNetTest : public SyncNetTest {
 protected:
  void SetUp() override {
    SyncNetTest::SetUp();
    alice = store_account(alice_mail);
    auto listing = std::make_shared<VLMListFoldersConnOperation>();
    listing->account_shadow = alice;
    // Counters are left out because these tests compare folder rows, not counts.
    listing->calculate_counters = false;
    ASSERT_FALSE(run_one(listing)->error());
    client().control("DELETE", "/_fake/requests");
  }

  // Kind, identifier and label are optional so that a test can leave one out and check the error
  // for missing input.
  std::shared_ptr<VLMCRUDFoldersConnOperation> crud(std::optional<folder_crud_type> kind,
                                                   std::optional<std::string> identifier,
                                                   std::optional<VLMGmailLabel> label = std::nullopt) {
    auto op = std::make_shared<VLMCRUDFoldersConnOperation>();
    op->account_shadow = alice;
    op->folder_crud = kind;
    op->folder_identifier = std::move(identifier);
    op->gmail_label = std::move(label);
    return run_one(op);
  }

  FolderRow folder(const std::string& label_id) {
    return with_folder(alice, label_id, [](const VLMFolder& f) {
      // The callback also runs when the account has no such folder, so the empty case has to be
      // handled before any field is read.
      if (!f) return FolderRow{};
      return FolderRow{true, f.folderType(), f.path(), f.name(), f.folder_color(), f.folder_bg_color()};
    });
  }
  // Reads the label from the fake itself, to check what the service holds apart from what the
  // store holds.
  json fake_label(const std::string& label_id) { return ok(gmail + "/labels/" + label_id); }
  std::vector<std::string> methods() {
    std::vector<std::string> all;
    for (const json& request : gmail_requests()) all.push_back(request.value("api_method", ""));
    return all;
  }

  std::shared_ptr<VLMAccountShadow> alice;
};

TEST_F(FolderCrudNetTest, ANewLabelNamedByTheFirstFreePathBecomesAUserFolder) {
  VLMGmailLabel taken;
  taken.name = "new label";
  // Occupies the plain name first; otherwise the free path would be "new label" itself and the
  // suffix would go untested.
  ASSERT_FALSE(crud(folder_crud_type::create, std::nullopt, taken)->error());
  const std::optional<std::string> path = stack().perform_read([&](nova::data::Transaction& t) {
    return VLMAccountUtility::unique_folder_path(alice->account.in(t), "new label");
  });
  ASSERT_EQ(path, "new label_1");
  client().control("DELETE", "/_fake/requests");

  VLMGmailLabel label;
  label.name = path;
  auto op = crud(folder_crud_type::create, std::nullopt, label);
  ASSERT_FALSE(op->error()) << op->error()->text();
  const auto created = op->result().as<VLMGmailLabel>();
  ASSERT_TRUE(created && created->id);
  EXPECT_EQ(created->name, "new label_1");
  // The log was cleared after the first creation, so these two entries belong to the second: the
  // change, then the listing that brings it into the store.
  EXPECT_EQ(methods(), (std::vector<std::string>{"gmail.users.labels.create", "gmail.users.labels.list"}))
      << "the listing after a change asks for no counters";
  const FolderRow row = folder(*created->id);
  EXPECT_TRUE(row.found);
  EXPECT_EQ(row.type, 2000);
  EXPECT_EQ(row.path, "new label_1");
}

TEST_F(FolderCrudNetTest, ARenameKeepsTheColourAndAColourChangeKeepsTheName) {
  // Label_2 is "Work/Clients"; Label_1 is "Work" with a colour.
  const FolderRow before = folder("Label_1");
  // The colour must be there before the rename, or keeping it would prove nothing.
  ASSERT_EQ(before.color, "#ffffff");

  VLMGmailLabel rename;
  rename.id = "Label_1";
  // Only the id and name are set; the colour is left unset, and the patch must not clear it at the
  // service.
  rename.name = "Job";
  auto renamed = crud(folder_crud_type::update, "Label_1", rename);
  ASSERT_FALSE(renamed->error()) << renamed->error()->text();
  EXPECT_EQ(methods(), (std::vector<std::string>{"gmail.users.labels.patch", "gmail.users.labels.list"}));
  const json at_fake = fake_label("Label_1");
  EXPECT_EQ(at_fake["name"], "Job");
  EXPECT_EQ(at_fake["color"]["textColor"], "#ffffff");
  EXPECT_EQ(at_fake["color"]["backgroundColor"], "#16a766");
  EXPECT_EQ(at_fake["labelListVisibility"], "labelShow");
  // Starts from the old row and changes the path alone, so a lost colour or an altered type would
  // fail the comparison.
  FolderRow expected = before;
  expected.path = "Job";  // the name keeps the old last component
  EXPECT_EQ(folder("Label_1"), expected);

  VLMGmailLabel recolour;
  recolour.id = "Label_2";
  // The first value is the text colour and the second the background, as the two checks on the
  // stored row show.
  recolour.color = VLMGmailLabel::Color{"#434343", "#ffffff"};
  ASSERT_FALSE(crud(folder_crud_type::update, "Label_2", recolour)->error());
  EXPECT_EQ(fake_label("Label_2")["name"], "Work/Clients");
  const FolderRow recoloured = folder("Label_2");
  EXPECT_EQ(recoloured.path, "Work/Clients");
  EXPECT_EQ(recoloured.color, "#434343");
  EXPECT_EQ(recoloured.background, "#ffffff");
}

TEST_F(FolderCrudNetTest, ADeleteDetachesTheFolderAndAGetMergesTheWholeList) {
  ASSERT_TRUE(folder("Label_3").found);
  auto deleted = crud(folder_crud_type::delete_, "Label_3");
  ASSERT_FALSE(deleted->error()) << deleted->error()->text();
  EXPECT_FALSE(deleted->result().has_value());
  // The account no longer reaches the folder, but the query that follows searches by label id
  // without going through the account and still finds one.
  EXPECT_FALSE(folder("Label_3").found);
  EXPECT_EQ(stack().perform_read([&](nova::data::Transaction& t) {
              return t.count(VLMFolder::request().where(nova::data::Key("gmailLabelId") == std::string("Label_3")));
            }),
            1u)
      << "the folder stays in the store";

  auto got = crud(folder_crud_type::get, "INBOX");
  ASSERT_FALSE(got->error());
  EXPECT_EQ(got->result().as<VLMGmailLabel>()->id, "INBOX");
}

TEST_F(FolderCrudNetTest, AllMailAndMissingInputSendNothingAndARefusedChangeStoresNothing) {
  // Deleting All Mail ends without an error and without a request, and the folder stays.
  auto all_mail = crud(folder_crud_type::delete_, "ALL MAIL");
  EXPECT_FALSE(all_mail->error());
  EXPECT_TRUE(folder("ALL MAIL").found);
  EXPECT_TRUE(crud(std::nullopt, "Label_1")->error()->is(data_error::missing_folder_crud));
  // Built by hand because the helper always sets Alice's account.
  auto no_account = std::make_shared<VLMCRUDFoldersConnOperation>();
  no_account->folder_crud = folder_crud_type::get;
  no_account->folder_identifier = "INBOX";
  EXPECT_TRUE(run_one(no_account)->error()->is(data_error::missing_account));
  EXPECT_TRUE(crud(folder_crud_type::update, "Label_1")->error()->is(data_error::missing_folder)) << "no label";
  // Covers the four attempts above together: each ended before any request went out.
  EXPECT_TRUE(methods().empty()) << "nothing reached the fake, not even a listing";

  VLMGmailLabel system;
  system.name = "Mine";
  // The fake refuses to rename a system label. The 400 becomes the operation's error, and the
  // follow-up listing is skipped, so the stored path stays INBOX.
  auto refused = crud(folder_crud_type::update, "INBOX", system);
  ASSERT_TRUE(refused->error());
  EXPECT_EQ(refused->error()->code(), 400);
  EXPECT_EQ(methods(), std::vector<std::string>{"gmail.users.labels.patch"}) << "no listing after a refusal";
  EXPECT_EQ(folder("INBOX").path, "INBOX");
}

}  // namespace
