// The completion steps of a new account against google-fake, without a welcome sheet (so no
// window): the steps that always run still list the folders, select the account, fetch its
// aliases and renumber the accounts.
#include "Accounts/AddAccount/VLMAddAccountCompleteOperation.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/System/UserDefaults.h"
#include "StoredAccountNetTest.h"

#include <gtest/gtest.h>

#include <set>

using namespace nova::test;

namespace {

class AddAccountCompletionNetTest : public StoredAccountNetTest {
 protected:
  void TearDown() override {
    nova::drain_main_queue();
    manager.reset();
    StoredAccountNetTest::TearDown();
  }

  std::shared_ptr<VLMAddAccountCompleteOperation> complete(std::shared_ptr<VLMAccountShadow> shadow) {
    auto op = std::make_shared<VLMAddAccountCompleteOperation>();
    op->account_shadow = std::move(shadow);
    op->xaccount_protocol = manager;
    queue_.add_operation(op);
    EXPECT_TRUE(nova::run_main_until([&] { return op->is_finished(); }, std::chrono::seconds(30)));
    nova::drain_main_queue();
    return op;
  }

  struct Outcome {
    bool inbox = false;
    std::set<std::string> aliases;
    int order = -1;
    int push_state = -1;
  };
  Outcome outcome(const std::shared_ptr<VLMAccountShadow>& shadow) {
    return stack().perform_read([&](nova::data::Transaction& t) {
      Outcome o;
      VLMAccount account = shadow->account.in(t);
      for (const VLMFolder& folder : account.folders()) o.inbox |= folder.gmailLabelId() == "INBOX";
      for (const VLMAlias& alias : account.aliases()) o.aliases.insert(alias.mail().value_or(""));
      o.order = account.order();
      o.push_state = account.pushState();
      return o;
    });
  }

  ScratchFolder defaults_folder;
  nova::UserDefaults defaults{defaults_folder.path() / "defaults.ini"};
  std::shared_ptr<VLMAccountManager> manager = std::make_shared<VLMAccountManager>(defaults);
};

TEST_F(AddAccountCompletionNetTest, WithoutAWelcomeSheetTheChoiceIsMissingButTheAccountIsSetUp) {
  auto shadow = store_account(alice_mail, 5);
  auto op = complete(shadow);
  ASSERT_TRUE(op->error());
  EXPECT_EQ(*op->error(), VLMError(data_error::generic_error));
  const Outcome o = outcome(shadow);
  EXPECT_TRUE(o.inbox);
  EXPECT_EQ(o.aliases, (std::set<std::string>{"alice@work.example.com"}));
  EXPECT_EQ(o.order, 0);
  EXPECT_EQ(o.push_state, 0);  // no choice was stored
  EXPECT_EQ(manager->my_selected_account.id(), shadow->account.id());
  EXPECT_TRUE(manager->my_selected_folder);
  EXPECT_EQ(defaults.string_for_key("last_email"), alice_mail);
}

TEST_F(AddAccountCompletionNetTest, AFailedLabelListingStillSelectsAndFetchesTheAliases) {
  client().control("POST", "/_fake/faults", {{"path", "/gmail/v1/users/me/labels"}, {"status", 403}, {"count", -1}});
  auto shadow = store_account(alice_mail, 3);
  auto op = complete(shadow);
  ASSERT_TRUE(op->error());
  const Outcome o = outcome(shadow);
  EXPECT_FALSE(o.inbox);
  EXPECT_EQ(o.aliases, (std::set<std::string>{"alice@work.example.com"}));
  EXPECT_EQ(o.order, 0);
  // The account is selected although it has no Inbox folder to show yet.
  EXPECT_EQ(manager->my_selected_account.id(), shadow->account.id());
  EXPECT_FALSE(manager->my_selected_folder);
}

}  // namespace
