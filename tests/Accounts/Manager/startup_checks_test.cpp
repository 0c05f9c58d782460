/*
 * Runs the start-up operations against small prepared stores: making the unified account, showing
 * or hiding it, listing the enabled Gmail accounts, choosing and selecting an account, and
 * starting a sign-in when none is enabled. The steps build on each other: the unified account must
 * exist before its visibility can be set, that state steers the choice, and the selection check
 * applies the choice to the manager. Operations take their input from fields set before they run
 * and answer through an error, a typed result, or the state of the store and the manager.
 */
#include "AccountsFixture.h"

#include "Accounts/Startup/VLMAccountCheckAddFirstOperation.h"
#include "Accounts/Startup/VLMAccountCheckSelectionDataOperation.h"
#include "Accounts/Startup/VLMAccountCheckSelectionOperation.h"
#include "Accounts/Startup/VLMAllAccountManagerVisiblityOperation.h"
#include "Accounts/Startup/VLMSelectAccountOperation.h"
#include "Accounts/Unified/VLMAllAccountCreateOperation.h"
#include "Accounts/Unified/VLMGmailAccountsShadowDataOperation.h"
#include "Store/Queries/VLMAccountQueryUtility.h"

namespace {

class StartupChecksTest : public AccountsFixture {
 protected:
  void create_unified() { run(std::make_shared<VLMAllAccountCreateOperation>()); }

  // Returns -1 when there is no unified account, which keeps that case apart from 0 for hidden and
  // 1 for shown.
  int unified_state() {
    return stack->perform_read([](nova::data::Transaction& t) {
      VLMAccount unified = VLMAccountQueryUtility::fetch_all_account(t);
      return unified ? unified.accountState() : -1;
    });
  }

  // What the start-up choice selects: the chosen account's mail, or "" for none.
  std::string chosen_mail() {
    // Each call builds a new operation, so a test can change the stored address and ask again.
    auto choose = std::make_shared<VLMAccountCheckSelectionDataOperation>();
    choose->last_email_key = "last_email";
    choose->defaults = &defaults;
    run(choose);
    // An ASSERT_ macro returns without a value and would not compile in a function that returns a
    // string, so the check is an EXPECT_.
    EXPECT_FALSE(choose->error());
    auto shadow = choose->typed_result();
    // Both the optional result and the pointer inside it can be empty; either one means that
    // nothing was chosen.
    return shadow && *shadow ? (*shadow)->mail : std::string();
  }

  std::string selected_mail() {
    if (!manager->my_selected_account) return "";
    return stack->perform_read(
        [&](nova::data::Transaction& t) { return manager->my_selected_account.in(t).mail().value_or(""); });
  }

  void visibility() { run(std::make_shared<VLMAllAccountManagerVisiblityOperation>()); }
};

TEST_F(StartupChecksTest, FreshStoreGetsTheUnifiedAccountWithThirteenFolders) {
  create_unified();
  create_unified();  // a second run creates nothing
  stack->perform_read([](nova::data::Transaction& t) {
    // Still one account after two runs. A failing ASSERT_ leaves only this lambda, not the whole
    // test.
    ASSERT_EQ(t.count(VLMAccount::request()), 1u);
    VLMAccount unified = VLMAccountQueryUtility::fetch_all_account(t);
    ASSERT_TRUE(unified);
    EXPECT_EQ(unified.mail(), "all");
    // The value -1 sorts ahead of the real accounts, whose orders start at 0 in these tests.
    EXPECT_EQ(unified.order(), -1);
    EXPECT_EQ(unified.accountState(), 1);
    EXPECT_EQ(unified.name(), "All Accounts");
    ASSERT_EQ(unified.folders_count(), 13u);
    int visible = 0;
    for (const VLMFolder& folder : unified.folders()) {
      visible += folder.folder_visible();
      // The label must be the path in upper case, so a path "inbox" would need the label "INBOX".
      // A missing path counts as an empty string.
      EXPECT_EQ(folder.gmailLabelId(), [&] {
        std::string upper = folder.path().value_or("");
        // std::toupper is undefined for negative values other than EOF, so the cast keeps bytes
        // above 127 in range where char is signed.
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return upper;
      }());
    }
    EXPECT_EQ(visible, 7);
  });
}

TEST_F(StartupChecksTest, AMissingUnifiedFolderIsMadeAgain) {
  create_unified();
  stack->perform_sync([](nova::data::Transaction& t) {
    VLMAccount unified = VLMAccountQueryUtility::fetch_all_account(t);
    for (const VLMFolder& folder : unified.folders()) {
      if (folder.folderType() == static_cast<int>(folder_type::social)) t.delete_object(folder.object());
    }
  });
  create_unified();
  stack->perform_read([](nova::data::Transaction& t) {
    VLMAccount unified = VLMAccountQueryUtility::fetch_all_account(t);
    EXPECT_EQ(unified.folders_count(), 13u);
    // The total of 13 alone would not tell which folder was added; this count shows that the
    // deleted type is back, and just once.
    EXPECT_EQ(t.count(VLMFolder::request().where(nova::data::Key("folderType") == static_cast<int>(folder_type::social))), 1u);
  });
}

TEST_F(StartupChecksTest, TheUnifiedAccountIsShownWithTwoEnabledGmailAccounts) {
  visibility();  // no unified account: nothing happens, no error
  create_unified();
  const VLMAccountRef first = add_account("first@example.com", 0);
  add_alias(first, "alias@example.com");
  add_account("off@example.com", 1, account_state::disabled);
  visibility();
  // One enabled account, one alias and one disabled account count as a single enabled account,
  // which is too few to show the unified one.
  EXPECT_EQ(unified_state(), 0);
  add_account("second@example.com", 2);
  visibility();
  EXPECT_EQ(unified_state(), 1);
}

TEST_F(StartupChecksTest, GmailAccountShadowsAreTheEnabledRealAccountsInOrder) {
  create_unified();
  // Added before the account with order 0, so the expected list shows sorting by order and not by
  // creation.
  const VLMAccountRef b = add_account("b@example.com", 1);
  add_account("a@example.com", 0);
  add_alias(b, "alias@example.com");
  add_account("off@example.com", 2, account_state::disabled);
  auto list = std::make_shared<VLMGmailAccountsShadowDataOperation>();
  run(list);
  // A missing result becomes an empty list, so the comparison below fails instead of the test
  // reading an empty optional.
  const VLMAccountShadowList shadows = list->typed_result().value_or(VLMAccountShadowList{});
  std::vector<std::string> mails;
  for (const auto& shadow : shadows) mails.push_back(shadow->mail);
  EXPECT_EQ(mails, (std::vector<std::string>{"a@example.com", "b@example.com"}));
}

TEST_F(StartupChecksTest, TheStartUpChoiceFollowsLastEmailThenTheUnifiedAccountThenOrder) {
  create_unified();
  const VLMAccountRef first = add_account("first@example.com", 0);
  add_account("second@example.com", 1);
  add_alias(first, "alias@example.com");
  add_account("off@example.com", 2, account_state::disabled);
  visibility();  // two enabled: the unified account is shown

  struct Case {
    // No value means that the key is removed, which is a different case from a stored address that
    // matches no usable account.
    std::optional<std::string> last_email;
    std::string chosen;
  };
  const Case cases[] = {
      {"second@example.com", "second@example.com"},  // named and enabled, even with the unified account shown
      {std::nullopt, "all"},                         // nothing stored: the shown unified account
      {"off@example.com", "all"},                    // disabled
      {"alias@example.com", "all"},                  // an alias
      {"Second@example.com", "all"},                 // another letter case
      {"all", "all"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last_email.value_or("(none)"));
    if (c.last_email) defaults.set_string("last_email", *c.last_email);
    else defaults.remove("last_email");
    EXPECT_EQ(chosen_mail(), c.chosen);
  }

  // With the unified account hidden the first enabled account by order stands in.
  stack->perform_sync([&](nova::data::Transaction& t) {
    // Disabling the second account leaves one enabled, so the next visibility run hides the
    // unified account. The fetch result is used directly, so the account must exist at this point.
    VLMAccount::fetch_one(t, VLMAccount::request().where(nova::data::Key("mail") == std::string("second@example.com")))
        .set_accountState(0);
  });
  visibility();
  ASSERT_EQ(unified_state(), 0);
  // "all" now names a hidden account, so it is passed over just like the disabled one and the
  // choice falls to order 0.
  for (const char* stored : {"all", "off@example.com"}) {
    defaults.set_string("last_email", stored);
    EXPECT_EQ(chosen_mail(), "first@example.com") << stored;
  }
}

TEST_F(StartupChecksTest, NoEnabledAccountSelectsNothingWithoutError) {
  create_unified();
  visibility();
  // Setting the state by hand rules out the unified account whatever the visibility step left, so
  // no candidate remains.
  stack->perform_sync([](nova::data::Transaction& t) { VLMAccountQueryUtility::fetch_all_account(t).set_accountState(0); });
  EXPECT_EQ(chosen_mail(), "");

  auto check = std::make_shared<VLMAccountCheckSelectionOperation>();
  check->xaccount_protocol = manager;
  run(check);
  // An empty choice ends the check normally and leaves the manager without a selection.
  EXPECT_FALSE(check->error());
  EXPECT_FALSE(manager->my_selected_account);
}

TEST_F(StartupChecksTest, WithoutAKeyTheChoiceFailsAlone) {
  auto choose = std::make_shared<VLMAccountCheckSelectionDataOperation>();
  run(choose);
  // Stops here if there is no error, because the next line dereferences it.
  ASSERT_TRUE(choose->error());
  EXPECT_EQ(*choose->error(), VLMError(operation_error::invalid_input));
}

TEST_F(StartupChecksTest, TheSelectionCheckSelectsTheRememberedAccountAndItsInbox) {
  create_unified();
  add_account("first@example.com", 0);
  const VLMAccountRef second = add_account("second@example.com", 1);
  // Two enabled accounts show the unified one, so the remembered address has to win over it.
  visibility();
  defaults.set_string("last_email", "second@example.com");
  auto check = std::make_shared<VLMAccountCheckSelectionOperation>();
  // The check is handed just the manager, yet it has to follow the address stored in the defaults.
  check->xaccount_protocol = manager;
  run(check);
  EXPECT_EQ(selected_mail(), "second@example.com");
  EXPECT_EQ(manager->my_selected_folder.id(), inbox_of(second).id());
}

TEST_F(StartupChecksTest, AnAccountRemovedBeforeTheMainQueueStepIsNotSelected) {
  const VLMAccountRef gone = add_account("gone@example.com", 0);
  // The shadow is made while the account still exists and is kept past the deletion, which gives
  // the operation a stale input.
  std::shared_ptr<VLMAccountShadow> shadow =
      stack->perform_read([&](nova::data::Transaction& t) { return VLMAccountShadow::make(gone.in(t)); });
  stack->perform_sync([&](nova::data::Transaction& t) { t.delete_object(gone.in(t).object()); });
  auto select = std::make_shared<VLMSelectAccountOperation>();
  select->account_shadow = shadow;
  select->xaccount_protocol = manager;
  run(select);
  // A stale shadow is dropped quietly: no error and no selection.
  EXPECT_FALSE(select->error());
  EXPECT_FALSE(manager->my_selected_account);
}

TEST_F(StartupChecksTest, TheSignInStartsOnlyWithoutAnEnabledGmailAccount) {
  create_unified();
  // Runs a new operation each time and returns its error, which serves as the probe:
  // invalid_parameter means that the sign-in began, no error means that it was cancelled.
  auto check = [&] {
    auto op = std::make_shared<VLMAccountCheckAddFirstOperation>();
    op->add_account_controller = VLMAddAccountCreateViewController::shared();
    op->xaccount_protocol = manager;
    run(op);
    return op->error();
  };
  // No window keeper is set here, so a sign-in that starts fails at once with invalid_parameter.
  const VLMError sign_in_started(operation_error::invalid_parameter);
  // The unified account made above is in the store with state 1, but it does not count as an
  // enabled Gmail account.
  EXPECT_EQ(check(), sign_in_started);  // an empty store
  const VLMAccountRef off = add_account("off@example.com", 0, account_state::disabled);
  add_alias(off, "alias@example.com");
  EXPECT_EQ(check(), sign_in_started);  // only a disabled account and an alias
  add_account("on@example.com", 1);
  EXPECT_EQ(check(), std::nullopt);  // an enabled account: the check cancels the sign-in
}

}  // namespace
