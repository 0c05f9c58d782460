/*
 * Checks how the outcome of a sign-in becomes a stored account, and how the push and newsletter
 * answers are saved afterwards. The storage step takes its input from the operation it depends on,
 * so a helper puts an already finished operation in front of it and runs both. The tests then read
 * the store in a transaction of their own, through the returned shadow or by counting rows. One
 * test looks at the account information alone and needs no store.
 */
#include "../Manager/AccountsFixture.h"

#include "Accounts/AddAccount/VLMAccountInfo.h"
#include "Accounts/AddAccount/VLMAddAccountDataOperation.h"
#include "Accounts/AddAccount/VLMAddAccountPushSubChooseDataOperation.h"
#include "Accounts/Google/VLMGoogleAuthorizationArchive.h"
#include "Core/Operations/VLMOperation.h"
#include "Platform/System/EventsClient.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// A signed-in state with both tokens and an expiry one hour ahead of the clock, so it has not run
// out while a test runs.
nova::google::AuthState auth_state() {
  nova::google::AuthState state;
  state.last_token_response.access_token = "ya29.access-secret";
  state.last_token_response.refresh_token = "1//refresh-secret";
  state.last_token_response.access_token_expiration = std::chrono::system_clock::now() + std::chrono::hours(1);
  return state;
}

// Authorization is always present here, even with an empty mail and id; a test that needs it
// missing builds the object itself. Leaving out user_info or profile keeps that source absent,
// which differs from present but empty.
std::shared_ptr<VLMAccountInfo> info(std::string auth_mail, std::string auth_id = "",
                                     std::optional<nlohmann::json> user_info = std::nullopt,
                                     std::optional<nlohmann::json> profile = std::nullopt) {
  auto result = std::make_shared<VLMAccountInfo>();
  result->auth = VLMGoogleAuthorizationArchive::make(auth_state(), {"Google", std::move(auth_id), std::move(auth_mail), "1"});
  result->user_info = std::move(user_info);
  result->profile = std::move(profile);
  return result;
}

// Runs the storage step after a step that finished with `given`.
class AddAccountDataTest : public AccountsFixture {
 protected:
  std::shared_ptr<VLMAddAccountDataOperation> store(VLMValue given) {
    auto before = std::make_shared<VLMOperation<bool>>();
    // The value is captured by copy, because the block runs later on the queue.
    before->set_execute_block([given](VLMBaseOperation& op) { op.finish(given, std::nullopt); });
    auto step = std::make_shared<VLMAddAccountDataOperation>();
    // The dependency is set before either operation is queued; otherwise the step could start
    // without its input.
    step->add_dependency(before);
    queue.add_operation(before);
    run(step);
    return step;
  }
};

TEST_F(AddAccountDataTest, TheAccountIsStoredUnderItsLowerCaseMailWithTokensAndFolder) {
  auto account_info = info("", "", nlohmann::json{{"id", "1234"}, {"name", "Ann Example"}, {"email", "x@example.com"}},
                           nlohmann::json{{"emailAddress", "  Ann@Example.COM "}});
  account_info->picture_data = nova::data::Bytes{0x89, 'P', 'N', 'G'};
  auto step = store(account_info);
  // The streamed text is evaluated only when the assertion fails, so error() is read only when
  // there is one.
  ASSERT_FALSE(step->error()) << step->error()->text();
  auto shadow = step->typed_result().value();
  EXPECT_EQ(shadow->mail, "ann@example.com");
  stack->perform_read([&](nova::data::Transaction& t) {
    VLMAccount account = shadow->account.in(t);
    ASSERT_TRUE(account);
    EXPECT_EQ(account.mail(), "ann@example.com");
    EXPECT_EQ(account.name(), "Ann Example");
    EXPECT_EQ(account.userId(), "1234");
    EXPECT_EQ(account.accountType(), 2);
    EXPECT_EQ(account.accountState(), 1);
    EXPECT_EQ(account.tokenAccess(), "ya29.access-secret");
    EXPECT_EQ(account.tokenRefresh(), "1//refresh-secret");
    EXPECT_TRUE(account.tokenExpirationDate());
    // The authorization made for the stored account carries the mail and the user id.
    auto stored = VLMGoogleAuthorizationArchive::unarchive(account.tokenData().value());
    // The sign-in was archived with an empty mail and id, so these values can only come from an
    // authorization made again for the account.
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->identity().user_email, "ann@example.com");
    EXPECT_EQ(stored->identity().user_id, "1234");
    EXPECT_EQ(stored->identity().user_email_verified, "1");
    const fs::path folder = VLMPathUtility::get_account_path(account);
    EXPECT_EQ(nova::test::read_file(folder / "aainfo.txt"), "account: ann@example.com");
    // The hex escape ends before "P", which is no hexadecimal digit, so the string holds the same
    // four bytes as the picture above.
    EXPECT_EQ(nova::test::read_file(folder / "AIcon" / "icon.png"), std::string("\x89PNG"));
  });
}

TEST_F(AddAccountDataTest, AnAddressAlreadyPresentInAnotherSpellingIsRefused) {
  // The first account has to be stored without error, or the refusals below would prove nothing.
  ASSERT_FALSE(store(info("ann@example.com", "1"))->error());
  for (const char* again : {"ann@example.com", "ANN@Example.com", " ann@example.com\t"}) {
    SCOPED_TRACE(again);
    auto step = store(info(again, "1"));
    ASSERT_TRUE(step->error());
    EXPECT_EQ(*step->error(), VLMError(data_error::account_mail_already_exist));
  }
  stack->perform_read([](nova::data::Transaction& t) { EXPECT_EQ(t.count(VLMAccount::request()), 1u); });
}

TEST_F(AddAccountDataTest, AnAliasOfAnotherAccountBecomesAnAccountOfItsOwn) {
  const VLMAccountRef owner = add_account("owner@example.com", 0);
  const VLMAccountRef alias = add_alias(owner, "ann@example.com");
  // The address differs in case from the alias, so the alias has to be found by the normalised
  // mail.
  auto step = store(info("Ann@example.com", "7"));
  ASSERT_FALSE(step->error());
  stack->perform_read([&](nova::data::Transaction& t) {
    // The alias row is replaced, not turned into an account: the old reference finds nothing, the
    // owner has no alias left, and the new row has the alias flag 0.
    EXPECT_FALSE(alias.in(t));
    EXPECT_EQ(owner.in(t).aliases_count(), 0u);
    VLMAccount account = step->typed_result().value()->account.in(t);
    EXPECT_EQ(account.alias(), 0);
    EXPECT_EQ(account.mail(), "ann@example.com");
  });
}

TEST_F(AddAccountDataTest, MissingInputsFailWithTheirErrors) {
  struct Case {
    const char* name;
    VLMValue given;
    VLMError error;
  };
  // This case has a usable mail, so its error can only come from the missing authorization.
  auto no_auth = std::make_shared<VLMAccountInfo>();
  no_auth->profile = nlohmann::json{{"emailAddress", "a@example.com"}};
  // An empty value stands for a previous step without a result. In the last case the user
  // information has an email field, but an empty one, which counts as no mail.
  const Case cases[] = {
      {"no account information", VLMValue(), VLMError(data_error::missing_account_info)},
      {"no authorization", no_auth, VLMError(gmail_error::missing_oauth_state)},
      {"no mail anywhere", info("", "", nlohmann::json{{"email", ""}}), VLMError(data_error::missing_email)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto step = store(c.given);
    ASSERT_TRUE(step->error());
    EXPECT_EQ(*step->error(), c.error);
  }
  // Checked after the whole loop, so a row left behind by any of the failures would show.
  stack->perform_read([](nova::data::Transaction& t) { EXPECT_EQ(t.count(VLMAccount::request()), 0u); });
}

TEST(AccountInfo, MailAndUserIdComeFromTheFirstSourceThatHasThem) {
  // The order for the mail is sign-in, profile, user information; these checks remove one source
  // at a time from the front.
  EXPECT_EQ(info("auth@example.com", "", nlohmann::json{{"email", "u@example.com"}}, nlohmann::json{{"emailAddress", "p@example.com"}})
                ->account_mail(),
            "auth@example.com");
  EXPECT_EQ(info("", "", nlohmann::json{{"email", "u@example.com"}}, nlohmann::json{{"emailAddress", "p@example.com"}})->account_mail(),
            "p@example.com");
  // A number where text belongs is passed over like a missing field, and the next source is used.
  EXPECT_EQ(info("", "", nlohmann::json{{"email", "u@example.com"}}, nlohmann::json{{"emailAddress", 5}})->account_mail(),
            "u@example.com");
  EXPECT_FALSE(info("", "")->account_mail());
  EXPECT_EQ(info("", "auth-id", nlohmann::json{{"id", "info-id"}})->user_id(), "auth-id");
  // Unlike the mail, an empty id in the user information is handed back as an empty string, while
  // a number gives no id at all.
  EXPECT_EQ(info("", "", nlohmann::json{{"id", ""}})->user_id(), "");
  EXPECT_FALSE(info("", "", nlohmann::json{{"id", 12}})->user_id());
}

TEST_F(AddAccountDataTest, TheWelcomeAnswerIsStoredOnAccountAndShadowWithItsEvent) {
  const VLMAccountRef account = add_account("ann@example.com", 0);
  auto shadow = stack->perform_read([&](nova::data::Transaction& t) { return VLMAccountShadow::make(account.in(t)); });
  // The events file may already hold lines from earlier work, so its length is kept and only what
  // follows it is searched at the end.
  const std::string events_before = nova::test::read_file(nova::EventsClient::shared().file());
  struct Case {
    VLMAccountPushNewsletterChoose choice;
    int push, newsletter;
  };
  // Both answers go to the same account, one after the other, so the second also shows that stored
  // values are overwritten: push from 0 to 2, newsletter from 0 to 1.
  for (const Case& c : {Case{{false, false}, 0, 0}, Case{{true, true}, 2, 1}}) {
    auto step = std::make_shared<VLMAddAccountPushSubChooseDataOperation>();
    step->account_shadow = shadow;
    step->psc = c.choice;
    run(step);
    EXPECT_EQ(step->typed_result(), true);
    stack->perform_read([&](nova::data::Transaction& t) {
      EXPECT_EQ(account.in(t).pushState(), c.push);
      EXPECT_EQ(account.in(t).newsletterState(), c.newsletter);
    });
    // The step changes the shadow it was given, so holders of that shadow see the answer without
    // making a new one.
    EXPECT_EQ(static_cast<int>(shadow->push_state), c.push);
    EXPECT_EQ(static_cast<int>(shadow->newsletter_state), c.newsletter);
  }
  const std::string events = nova::test::read_file(nova::EventsClient::shared().file()).substr(events_before.size());
  EXPECT_NE(events.find("add_account push:p_none nl:0"), std::string::npos) << events;
  EXPECT_NE(events.find("add_account push:p_add nl:1"), std::string::npos) << events;

  // The account is given but the choice is left unset, so the error names the missing choice.
  auto missing = std::make_shared<VLMAddAccountPushSubChooseDataOperation>();
  missing->account_shadow = shadow;
  run(missing);
  ASSERT_TRUE(missing->error());
  EXPECT_EQ(*missing->error(), VLMError(data_error::missing_add_account_choice));
}

}  // namespace
