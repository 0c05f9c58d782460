/*
 * Checks the newsletter sign-up from the account down to the request that the cloud function
 * receives. VLMNewsletterOperation decides from the account's state, the settings and the shared
 * address whether to do nothing, to sign up at once, or to run the lookup first.
 * VLMCloudFunctionChimpOperation builds the request and judges the answer, and is also run alone
 * through chimp(). The looked-up facts reach the request body by way of VLMLocalInfo::shared(), so
 * the lookup has to finish before the sign-up is built.
 */
#include "Accounts/Newsletter/VLMCloudFunctionChimpOperation.h"
#include "Accounts/Newsletter/VLMNewsletterOperation.h"
#include "Core/Config/VLMConfig.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Store/Shadows/VLMAccountShadow.h"

#include "NewsletterStubs.h"
#include "support/LogCapture.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

namespace {

using nova::test::DefaultLocale;
using nova::test::NewsletterStubs;
using nova::test::StubRequest;

class NewsletterSignupTest : public NewsletterStubs {
 protected:
  // The base class sets up the stubs and shared state first; the list is added to that state
  // afterwards, since the sign-up through an account is given no list of its own.
  void SetUp() override {
    NewsletterStubs::SetUp();
    VLMLocalInfo::shared().set_my_mail_chimp_list(TQMailChimpList::startup_list("0a1b2c3d4e"));
  }

  static std::shared_ptr<VLMAccountShadow> shadow(newsletter_condition state) {
    auto shadow = std::make_shared<VLMAccountShadow>();
    shadow->mail = "user@example.com";
    shadow->newsletter_state = state;
    return shadow;
  }
  std::shared_ptr<VLMNewsletterOperation> sign_up(std::shared_ptr<VLMAccountShadow> account) {
    auto op = std::make_shared<VLMNewsletterOperation>();
    op->account_shadow = std::move(account);
    return run(op);
  }
  // Mail and list are set directly, so this operation depends on neither an account nor the shared
  // list.
  std::shared_ptr<VLMCloudFunctionChimpOperation> chimp() {
    auto op = std::make_shared<VLMCloudFunctionChimpOperation>();
    op->mail = "user@example.com";
    op->mail_chimp_list = TQMailChimpList::startup_list("0a1b2c3d4e");
    return op;
  }
  // The one sign-up request the cloud function received.
  StubRequest the_signup() {
    std::vector<StubRequest> posted;
    for (const auto& request : requests()) {
      if (request.path == "/nl1") posted.push_back(request);
    }
    // An EXPECT and not an ASSERT, because an ASSERT returns without a value and does not compile
    // in a function that returns one. The next line therefore has to cope with an empty list.
    EXPECT_EQ(posted.size(), 1u);
    return posted.empty() ? StubRequest{} : posted.front();
  }
  nlohmann::json signup_body() { return nlohmann::json::parse(the_signup().body); }
};

TEST_F(NewsletterSignupTest, WithoutAShadowItFailsWithMissingAccount) {
  auto op = sign_up(nullptr);
  ASSERT_TRUE(op->error());
  EXPECT_TRUE(op->error()->is(data_error::missing_account));
  EXPECT_TRUE(requests().empty());
}

TEST_F(NewsletterSignupTest, NothingIsSentUnlessTheAccountWaitsAndTheSignUpIsConfigured) {
  // Only `waiting` leads to a sign-up. The other states finish quietly, with neither error nor
  // result.
  for (auto state : {newsletter_condition::none, newsletter_condition::done}) {
    auto op = sign_up(shadow(state));
    EXPECT_FALSE(op->error());
    EXPECT_FALSE(op->result());
  }
  // The built-in settings: no API key and no credential.
  VLMNewsletterSettings configured = VLMNewsletterSettings::shared();
  // The pointer to member picks the one setting to empty. Each round starts again from
  // `configured`, so the other two stay filled and each setting is shown to be required by itself.
  for (std::string VLMNewsletterSettings::*empty :
       {&VLMNewsletterSettings::mailing_list_api_key, &VLMNewsletterSettings::cloud_function_credential,
        &VLMNewsletterSettings::credential_header_name}) {
    VLMNewsletterSettings settings = configured;
    settings.*empty = "";
    VLMNewsletterSettings::set_shared(settings);
    auto op = sign_up(shadow(newsletter_condition::waiting));
    // A sign-up that is not configured is passed over, not reported as a failure.
    EXPECT_FALSE(op->error());
  }
  EXPECT_TRUE(requests().empty());  // neither a lookup nor a sign-up
  EXPECT_FALSE(VLMNewsletterSettings{}.signup_enabled());
}

TEST_F(NewsletterSignupTest, WithTheAddressKnownOneRequestIsSentAndNoLookup) {
  // A known address is what makes the lookup unnecessary; the country facts are not set here, and
  // still no lookup runs.
  VLMLocalInfo::shared().set_my_ip("192.0.2.77");
  auto account = shadow(newsletter_condition::waiting);
  auto op = sign_up(account);
  EXPECT_FALSE(op->error());
  EXPECT_FALSE(op->result());
  EXPECT_EQ(paths(), std::vector<std::string>{"/nl1"});
  EXPECT_EQ(signup_body().at("CONFIRM_IP"), "192.0.2.77");
  EXPECT_EQ(account->newsletter_state, newsletter_condition::waiting);  // the outcome is not recorded
}

TEST_F(NewsletterSignupTest, WithoutTheAddressTheLookupRunsFirstAndFillsTheSharedFacts) {
  auto op = sign_up(shadow(newsletter_condition::waiting));
  EXPECT_FALSE(op->error());
  // The order matters: the country service needs the address from the check page, and the sign-up
  // needs both answers. The echo service is not asked because the page gave an address.
  EXPECT_EQ(paths(), (std::vector<std::string>{"/cgi-bin/check_ip.cgi", "/country", "/nl1"}));
  nlohmann::json body = signup_body();
  EXPECT_EQ(body.at("CONFIRM_IP"), "198.51.100.7");
  EXPECT_EQ(body.at("CC_R"), "FR");
  EXPECT_EQ(body.at("COUNTRY_R"), "France");
  EXPECT_EQ(body.at("CONTINENT_R"), "EU");
  EXPECT_EQ(VLMLocalInfo::shared().my_ip(), "198.51.100.7");
}

TEST_F(NewsletterSignupTest, AFailedLookupStillSendsTheSignUpWithoutTheLookedUpFacts) {
  // With both address sources down there is no address to ask the country service about either, so
  // all four looked-up facts are missing. Their keys are then left out of the body, not sent as
  // null or empty text.
  check_page = std::nullopt;
  echo_answer = std::nullopt;
  auto op = sign_up(shadow(newsletter_condition::waiting));
  EXPECT_FALSE(op->error());
  nlohmann::json body = signup_body();
  for (const char* key : {"CONFIRM_IP", "CC_R", "COUNTRY_R", "CONTINENT_R"}) EXPECT_FALSE(body.contains(key)) << key;
}

TEST_F(NewsletterSignupTest, TheRequestCarriesTheListTheAddressAndTheInstallation) {
  DefaultLocale locale("fr_FR");
  const char* saved_zone = std::getenv("TZ");
  // The text is copied because setenv may make the pointer from getenv invalid. The pointer is
  // later tested only for null, to tell an unset variable from an empty one.
  std::string saved = saved_zone ? saved_zone : "";
  setenv("TZ", "Europe/Paris", 1);
  VLMConfig::shared().app_id = "org.novamail.Test";

  auto op = run(chimp());

  // The app id and the time zone are put back before the checks: at() throws on a missing header,
  // and the changed values would then leak into later tests.
  VLMConfig::shared().app_id.reset();
  if (saved_zone) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
  EXPECT_FALSE(op->error());
  StubRequest request = the_signup();
  EXPECT_EQ(request.headers.at("Content-Type"), "application/json; charset=utf-8");
  // The length counts bytes of the encoded body, not characters.
  EXPECT_EQ(request.headers.at("Content-Length"), std::to_string(request.body.size()));
  // The credential, Base64-encoded.
  EXPECT_EQ(request.headers.at(kHeaderName), "YWJjZGVmZ2hpamtsbW5vcHFyczp0dXZ3eHl6MDEyMzQ1Njc4OUFC");
  // The locale fr_FR gives CC, COUNTRY and LANGUAGE, and TZ gives TIMEZONE in upper case. No
  // lookup has run, so the keys ending in "_R" and CONFIRM_IP must be absent, which the comparison
  // of the whole object checks.
  nlohmann::json expected = {{"list_id", "0a1b2c3d4e"}, {"api_key", kApiKey},      {"mail", "user@example.com"},
                             {"TIMEZONE", "EUROPE/PARIS"}, {"CC", "FR"},          {"COUNTRY", "France"},
                             {"LANGUAGE", "fr"},          {"UUID", "install-1"},  {"ADD", 1},
                             {"GDPR", 1},                 {"APPID", "org.novamail.Test"}};
  nlohmann::json body = nlohmann::json::parse(request.body);
  body.erase("DEVICE");  // the machine's own model family, when it has one
  EXPECT_EQ(body, expected);
}

// The answer is compared without trimming, so even a line break after "nl_kok" turns it into a
// server_registration error. The log then holds the answer as received, line break included.
TEST_F(NewsletterSignupTest, OnlyTheExactAnswerIsASuccess) {
  struct Case {
    const char* name;
    std::string answer;
    bool registered;
  } const cases[] = {
      {"exact", "nl_kok", true},
      {"with a line break", "nl_kok\n", false},
      {"other text", "nl_err", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    signup_answer = c.answer;
    nova::test::LogCapture log;
    auto op = run(chimp());
    if (c.registered) {
      EXPECT_FALSE(op->error());
      EXPECT_EQ(op->result().as<std::string>(), "nl_kok");
    } else {
      ASSERT_TRUE(op->error());
      EXPECT_TRUE(op->error()->is(data_error::server_registration));
      EXPECT_NE(log.text().find("VLMCloudFunctionChimpOperation error " + c.answer), std::string::npos);
    }
  }
}

// An empty answer and one that is not UTF-8 are not judged as a sign-up answer. The first gives no
// result, the second its raw bytes, both without an error, so a missing error alone does not mean
// "nl_kok" was received.
TEST_F(NewsletterSignupTest, AnAnswerThatIsNoTextEndsWithTheTransportOutcome) {
  signup_answer = "";
  auto empty = run(chimp());
  EXPECT_FALSE(empty->error());
  EXPECT_FALSE(empty->result());

  signup_answer = "\xff\xfe";
  auto bytes = run(chimp());
  EXPECT_FALSE(bytes->error());
  EXPECT_EQ(bytes->result().as<std::string>(), "\xff\xfe");
}

TEST_F(NewsletterSignupTest, MissingInputsAndBadAddressesSendNothing) {
  auto no_mail = chimp();
  no_mail->mail.reset();
  auto no_list = chimp();
  no_list->mail_chimp_list.reset();
  auto bad_text = chimp();
  // The byte 0xff cannot occur in UTF-8, and the JSON library refuses to write such text. The
  // error thus arises while the body is built, before anything is sent.
  bad_text->mail = std::string("user\xff@example.com");
  for (const auto& op : {no_mail, no_list}) {
    run(op);
    ASSERT_TRUE(op->error());
    // A missing list is reported with the same error as a missing mail.
    EXPECT_TRUE(op->error()->is(data_error::missing_email));
  }
  run(bad_text);
  ASSERT_TRUE(bad_text->error());
  EXPECT_EQ(bad_text->error()->domain(), "json");

  VLMNewsletterSettings settings = VLMNewsletterSettings::shared();
  settings.cloud_function_address = "https://exa mple.com";
  VLMNewsletterSettings::set_shared(settings);
  auto bad_url = run(chimp());
  ASSERT_TRUE(bad_url->error());
  EXPECT_TRUE(bad_url->error()->is(gmail_error::invalid_url));
  EXPECT_TRUE(requests().empty());
}

}  // namespace
