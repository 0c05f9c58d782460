/*
 * Exercises how the account manager selects accounts, folders and threads and how it lists
 * accounts, judged by the change events it sends, the folders it hands over for refresh, its
 * selected fields and the stored "last_email". A recorder and a counting refresher are attached to
 * the manager before two accounts are added. Tests that need a starting selection make it first
 * and then clear the records, so the counts cover just the step under test. The list test drains
 * the main queue before it reads, as the lists are brought up to date there.
 */
#include "AccountsFixture.h"

#include "Accounts/Unified/VLMAllAccountCreateOperation.h"

namespace {

// Keeps the number of threads rather than their refs, which is enough to tell an emptied selection
// from a filled one. The kind has no default value, so an event has to be built with it given.
struct Event {
  VLMAccountRef account;
  VLMFolderRef folder;
  std::size_t threads = 0;
  account_manager_change kind;
  bool reveal = false;
};

// Appends in order of delivery, so the index of an event is its place in the sequence the manager
// sent.
class Recorder : public VLMAccountManagerEventProtocol {
 public:
  void account_manager_did_change(const VLMAccountRef& account, const VLMFolderRef& folder, const VLMThreadRefs& threads,
                                  account_manager_change kind, bool reveal) override {
    events.push_back({account, folder, threads.size(), kind, reveal});
  }
  std::vector<Event> events;
};

class CountingRefresher : public VLMFolderRefreshProtocol {
 public:
  // Reports a flag that a test can flip to act as a stopped refresh cycle.
  bool cycle_active() const override { return active; }
  void refresh_folder(const VLMFolderRef& folder) override { refreshed.push_back(folder); }
  bool active = true;
  std::vector<VLMFolderRef> refreshed;
};

class AccountSelectionTest : public AccountsFixture {
 protected:
  // The base set-up runs first because the manager and the store used here belong to the fixture.
  // Adding the accounts sends no event: tests that clear nothing still count exactly one after
  // their first selection.
  void SetUp() override {
    AccountsFixture::SetUp();
    manager->multi_delegate.add(recorder);
    manager->set_refresher(refresher);
    first = add_account("first@example.com", 0);
    second = add_account("second@example.com", 1);
  }
  VLMThreadRef add_thread() {
    return stack->perform_sync([](nova::data::Transaction& t) { return VLMThreadRef(VLMThread::create(t)); });
  }

  // This member is what keeps the recorder alive; the manager's delegate list does not, which the
  // test with the dropped listener relies on.
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  std::shared_ptr<CountingRefresher> refresher = std::make_shared<CountingRefresher>();
  VLMAccountRef first, second;
};

TEST_F(AccountSelectionTest, SelectingAFolderOfAnotherAccountMovesTheAccountAndRefreshesOnce) {
  manager->select_folder(inbox_of(first), false);
  recorder->events.clear();
  refresher->refreshed.clear();

  manager->select_folder(inbox_of(second), false);
  // Moving to another account through a folder gives one event, not two: its kind is folder and
  // its account is already the new one.
  ASSERT_EQ(recorder->events.size(), 1u);
  EXPECT_EQ(recorder->events[0].kind, account_manager_change::folder);
  EXPECT_EQ(recorder->events[0].account.id(), second.id());
  EXPECT_EQ(recorder->events[0].folder.id(), inbox_of(second).id());
  EXPECT_EQ(manager->my_selected_account.id(), second.id());
  EXPECT_EQ(defaults.string_for_key("last_email"), "second@example.com");
  ASSERT_EQ(refresher->refreshed.size(), 1u);
  EXPECT_EQ(refresher->refreshed[0].id(), inbox_of(second).id());
}

TEST_F(AccountSelectionTest, SelectingTheSelectedFolderDoesNothing) {
  manager->select_folder(inbox_of(first), false);
  recorder->events.clear();
  refresher->refreshed.clear();
  // With the key removed, a repeated write would show: if the second selection stored the address
  // again, the key would be back.
  defaults.remove("last_email");

  manager->select_folder(inbox_of(first), false);
  EXPECT_TRUE(recorder->events.empty());
  EXPECT_TRUE(refresher->refreshed.empty());
  EXPECT_FALSE(defaults.string_for_key("last_email"));
}

TEST_F(AccountSelectionTest, NoRefreshWhileTheCycleIsNotRunning) {
  // The selection still goes through and sends its event; only the refresh depends on the cycle.
  refresher->active = false;
  manager->select_folder(inbox_of(first), false);
  EXPECT_EQ(recorder->events.size(), 1u);
  EXPECT_TRUE(refresher->refreshed.empty());
}

TEST_F(AccountSelectionTest, SelectingAnAccountSelectsItsInboxUnlessOneOfItsFoldersIsShown) {
  manager->select_account(first, false);
  ASSERT_EQ(recorder->events.size(), 1u);
  // The account is selected by way of its inbox, so the kind is folder and not account.
  EXPECT_EQ(recorder->events[0].kind, account_manager_change::folder);
  EXPECT_EQ(manager->my_selected_folder.id(), inbox_of(first).id());
  EXPECT_EQ(defaults.string_for_key("last_email"), "first@example.com");

  recorder->events.clear();
  const VLMFolderRef sent = add_folder(first, "SENT", folder_type::sent);
  manager->select_folder(sent, false);
  recorder->events.clear();
  manager->select_account(first, false);  // one of its folders is shown: nothing
  EXPECT_TRUE(recorder->events.empty());
  EXPECT_EQ(manager->my_selected_folder.id(), sent.id());

  // An empty ref deselects the folder, so the next call no longer finds the sent folder shown and
  // falls back to the inbox.
  manager->select_folder(VLMFolderRef(), false);
  recorder->events.clear();
  manager->select_account(first, false);  // no folder shown: its inbox
  ASSERT_EQ(recorder->events.size(), 1u);
  EXPECT_EQ(manager->my_selected_folder.id(), inbox_of(first).id());
}

TEST_F(AccountSelectionTest, AnAccountWithoutInboxSendsAnAccountEventAndKeepsTheFolder) {
  const VLMAccountRef bare = add_account("bare@example.com", 2, account_state::enabled, false);
  manager->select_folder(inbox_of(first), false);
  recorder->events.clear();

  manager->select_account(bare, false);
  ASSERT_EQ(recorder->events.size(), 1u);
  EXPECT_EQ(recorder->events[0].kind, account_manager_change::account);
  EXPECT_EQ(recorder->events[0].account.id(), bare.id());
  // The selected folder still belongs to the first account although the event names the bare one,
  // so a listener cannot assume that the two match.
  EXPECT_EQ(manager->my_selected_folder.id(), inbox_of(first).id());
  EXPECT_EQ(defaults.string_for_key("last_email"), "bare@example.com");
}

TEST_F(AccountSelectionTest, SelectingNoAccountSendsFolderThenAccountAndKeepsTheAccount) {
  manager->select_account(first, false);
  recorder->events.clear();

  manager->select_account(VLMAccountRef(), false);
  // The folder is cleared first and the account event follows without a folder, yet it still
  // carries the first account.
  ASSERT_EQ(recorder->events.size(), 2u);
  EXPECT_EQ(recorder->events[0].kind, account_manager_change::folder);
  EXPECT_EQ(recorder->events[1].kind, account_manager_change::account);
  EXPECT_FALSE(recorder->events[1].folder);
  EXPECT_EQ(recorder->events[1].account.id(), first.id());
  EXPECT_EQ(manager->my_selected_account.id(), first.id());
}

TEST_F(AccountSelectionTest, ThreadSelectionsAreComparedElementByElement) {
  const VLMThreadRef a = add_thread(), b = add_thread();
  manager->select_threads({a, b}, false);
  manager->select_threads({a, b}, false);
  manager->select_threads({b, a}, true);
  manager->select_threads({}, false);
  manager->select_threads({}, false);
  // Five calls give three events: {a, b} is sent, its repeat is silent, {b, a} differs in order
  // and is sent, {} is sent, and the second {} is silent.
  ASSERT_EQ(recorder->events.size(), 3u);
  for (const Event& event : recorder->events) EXPECT_EQ(event.kind, account_manager_change::threads);
  EXPECT_EQ(recorder->events[0].threads, 2u);
  EXPECT_TRUE(recorder->events[1].reveal);
  EXPECT_EQ(recorder->events[2].threads, 0u);

  manager->select_threads({a}, false);
  manager->select_folder(inbox_of(first), false);  // a folder change empties the threads
  EXPECT_TRUE(manager->my_selected_threads.empty());
}

TEST_F(AccountSelectionTest, ListenersThatWentAwayHearNothing) {
  auto second_listener = std::make_shared<Recorder>();
  manager->multi_delegate.add(second_listener);
  // Adding the same listener again must not double its events.
  manager->multi_delegate.add(second_listener);
  // Drops the last owner of the recorder, so one live listener is left in the count below.
  recorder.reset();
  manager->select_folder(inbox_of(first), false);
  EXPECT_EQ(second_listener->events.size(), 1u);
  EXPECT_EQ(manager->multi_delegate.count(), 1u);
}

TEST_F(AccountSelectionTest, AccountListsComeFromTheLiveListInOrder) {
  run(std::make_shared<VLMAllAccountCreateOperation>());
  add_alias(first, "alias@example.com");
  add_account("off@example.com", 2, account_state::disabled);
  nova::drain_main_queue();

  auto mails = [&](const std::vector<VLMAccountRef>& refs) {
    return stack->perform_read([&](nova::data::Transaction& t) {
      std::vector<std::string> list;
      for (const auto& ref : refs) list.push_back(ref.in(t).mail().value_or(""));
      return list;
    });
  };
  using List = std::vector<std::string>;
  // Passing true leaves out the unified account. The disabled account stays in accounts() and
  // drops out of enabled_accounts(); the alias is in neither.
  EXPECT_EQ(mails(manager->accounts(false)), (List{"all", "first@example.com", "second@example.com", "off@example.com"}));
  EXPECT_EQ(mails(manager->accounts(true)), (List{"first@example.com", "second@example.com", "off@example.com"}));
  EXPECT_EQ(mails(manager->enabled_accounts(true)), (List{"first@example.com", "second@example.com"}));
  EXPECT_EQ(manager->account_with_mail("second@example.com").id(), second.id());
  // The lookup is exact in letter case and passes over aliases, but it does find the unified
  // account.
  EXPECT_FALSE(manager->account_with_mail("Second@example.com"));
  EXPECT_FALSE(manager->account_with_mail("alias@example.com"));
  EXPECT_TRUE(manager->account_with_mail("all"));

  // The list follows commits.
  const VLMAccountRef later = add_account("later@example.com", 3);
  nova::drain_main_queue();
  EXPECT_EQ(manager->account_with_mail("later@example.com").id(), later.id());
}

}  // namespace
