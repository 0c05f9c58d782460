/*
 * Checks the account lookups of VLMAccountUtility: a free folder path, the name to display, and
 * the account or alias behind a mail address. Accounts, folders and aliases are created directly
 * in a transaction and linked through set_account, which is what the lookups follow.
 */
#include "../StoreFixture.h"
#include "Store/Accounts/VLMAccountUtility.h"

namespace {

using nova::data::Transaction;

class AccountUtilityTest : public VLMStoreFixture {};

TEST_F(AccountUtilityTest, UniqueFolderPathCountsUpToNineHundredNinetyNine) {
  stack->perform_sync([&](Transaction& t) {
    VLMAccount account = VLMAccount::create(t);
    EXPECT_EQ(VLMAccountUtility::unique_folder_path(account, "Work"), "Work");
    // With "Work" and "Work_1" taken, the first free number is 2. The loop below fills 2 to 999,
    // after which no candidate is left and the result is nullopt, which callers have to handle.
    for (const char* path : {"Work", "Work_1"}) {
      VLMFolder f = VLMFolder::create(t);
      f.set_path(path);
      f.set_account(account);
    }
    EXPECT_EQ(VLMAccountUtility::unique_folder_path(account, "Work"), "Work_2");
    for (int n = 2; n < 1000; ++n) {
      VLMFolder f = VLMFolder::create(t);
      f.set_path("Work_" + std::to_string(n));
      f.set_account(account);
    }
    EXPECT_EQ(VLMAccountUtility::unique_folder_path(account, "Work"), std::nullopt);
    EXPECT_TRUE(VLMAccountUtility::folder_with_path(account, "Work_999"));
    // These folders have a path but no label id, and the id lookup must not fall back to the path.
    EXPECT_FALSE(VLMAccountUtility::folder_with_label_id(account, "Work"));
  });
}

TEST_F(AccountUtilityTest, DisplayNameFallsBackToTheMail) {
  stack->perform_sync([&](Transaction& t) {
    VLMAccount account = VLMAccount::create(t);
    account.set_mail("ann@example.com");
    struct Case {
      std::optional<std::string> name;
      std::string shown;
    } cases[] = {{std::nullopt, "ann@example.com"}, {" \t ", "ann@example.com"}, {" Ann ", " Ann "}};
    // A name of blanks counts as missing, but a real name is returned as stored, with its spaces.
    for (const Case& c : cases) {
      account.set_name(c.name);
      EXPECT_EQ(VLMAccountUtility::display_name(account), c.shown);
    }
    EXPECT_EQ(VLMAccountUtility::display_name(VLMAccount()), std::nullopt);
  });
}

TEST_F(AccountUtilityTest, AccountForMailsFindsAccountsAndAliasesBlindToCase) {
  stack->perform_sync([&](Transaction& t) {
    VLMAccount first = VLMAccount::create(t);
    first.set_mail("Ann@Example.com");
    VLMAccount second = VLMAccount::create(t);
    second.set_mail("bob@example.com");
    VLMAlias alias = VLMAlias::create(t);
    alias.set_mail("Bobby@Example.com");
    alias.set_alias(1);
    alias.set_account(second);
    const std::vector<VLMAccount> accounts = {first, second};
    EXPECT_EQ(VLMAccountUtility::account_for_mails({"ann@example.com"}, accounts), first);
    // The result is the alias itself, not the account it belongs to. It comes back as a
    // VLMAccount, so the two are compared by object id.
    EXPECT_EQ(VLMAccountUtility::account_for_mails({"BOBBY@example.com"}, accounts).object_id(), alias.object_id());
    EXPECT_FALSE(VLMAccountUtility::account_for_mails({"carl@example.com"}, accounts));
    EXPECT_EQ(VLMAccountUtility::account_mails(second), (std::set<std::string>{"bob@example.com", "bobby@example.com"}));
    // Two accounts and the one alias of second make three.
    EXPECT_EQ(VLMAccountUtility::accounts_with_aliases(accounts).size(), 3u);
  });
}

}  // namespace
