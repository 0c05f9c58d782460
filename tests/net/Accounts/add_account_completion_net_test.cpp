// The completion steps of a new account against google-fake, without a welcome sheet (so no
// window): the steps that always run still list the folders (through the listing the sync
// installs, with All Mail and the counters), select the account, fetch its aliases and
// renumber the accounts.
#include "Accounts/AddAccount/VLMAddAccountCompleteOperation.h"
#include "Accounts/Folders/VLMFolderListingFactory.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/System/UserDefaults.h"
#include "StoredAccountNetTest.h"
#include "Sync/Startup/VLMSyncInstall.h"

#include <gtest/gtest.h>

#include <set>

using namespace nova::test;

namespace {

// Runs the completion operation on an account that is already stored, then compares what it left
// in the store, in the account manager and in the defaults with what google-fake serves. Each test
// stores an account, passes its shadow to complete(), which blocks until the operation has
// finished, and then reads the result through outcome(). The operation, the manager and the tests
// share one store, the default stack set by the base class, so outcome() sees what the operation
// wrote.
class AddAccountCompletionNetTest : public StoredAccountNetTest {
 protected:
  void SetUp() override {
    StoredAccountNetTest::SetUp();
    vlm_install_sync();
  }
  void TearDown() override {
    // Work still queued runs here, while the listing, the manager and the store it may use are all
    // in place.
    nova::drain_main_queue();
    VLMFolderListingFactory::install(nullptr);
    manager.reset();
    StoredAccountNetTest::TearDown();
  }

  // Spins the main loop while it waits, up to 30 seconds. A timeout fails the test but does not
  // stop it, so the operation is returned either way.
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
    bool all_mail = false;
    std::int64_t inbox_threads = -1;
    std::set<std::string> aliases;
    int order = -1;
    int push_state = -1;
  };
  // Copies plain values out of a single read, so the tests hold no store objects once the
  // transaction ends.
  Outcome outcome(const std::shared_ptr<VLMAccountShadow>& shadow) {
    return stack().perform_read([&](nova::data::Transaction& t) {
      Outcome o;
      VLMAccount account = shadow->account.in(t);
      for (const VLMFolder& folder : account.folders()) {
        if (folder.gmailLabelId() == "INBOX") {
          o.inbox = true;
          o.inbox_threads = folder.gmailThreadsTotal();
        }
        // Type and label must match on the same folder; the |= keeps an earlier match when later
        // folders differ.
        o.all_mail |= folder.folderType() == 50 && folder.gmailLabelId() == "ALL MAIL";
      }
      for (const VLMAlias& alias : account.aliases()) o.aliases.insert(alias.mail().value_or(""));
      o.order = account.order();
      o.push_state = account.pushState();
      return o;
    });
  }

  ScratchFolder defaults_folder;
  // Members initialise in declaration order: the folder must precede the defaults file inside it,
  // and the defaults must precede the manager built on them.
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
  EXPECT_TRUE(o.all_mail);
  EXPECT_EQ(count_requests("gmail.users.labels.get"), 6);
  // The fallback -2 differs from the -1 of a missing Inbox, so two absent values cannot pass as
  // equal.
  EXPECT_EQ(o.inbox_threads, ok(gmail + "/labels/INBOX").value("threadsTotal", -2)) << "the counters came with the listing";
  EXPECT_GT(o.inbox_threads, 0);
  EXPECT_EQ(o.aliases, (std::set<std::string>{"alice@work.example.com"}));
  // Stored at position 5, the only account is renumbered to 0.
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
  EXPECT_FALSE(o.all_mail);
  EXPECT_EQ(o.aliases, (std::set<std::string>{"alice@work.example.com"}));
  EXPECT_EQ(o.order, 0);
  // The account is selected although it has no Inbox folder to show yet.
  EXPECT_EQ(manager->my_selected_account.id(), shadow->account.id());
  EXPECT_FALSE(manager->my_selected_folder);
}

}  // namespace
