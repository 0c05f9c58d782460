// The add-account chain with the consent page in the desktop's browser: the URI launcher's hook
// stands in for the browser, which asks google-fake for the consent page, follows its first
// account link and takes the redirect it is sent to, to the window's listener on 127.0.0.1.
#include "AddAccountChainNetTest.h"
#include "Accounts/SignIn/VLMBrowserSignIn.h"
#include "Accounts/SignIn/VLMBrowserSignInView.h"
#include "Accounts/SignIn/VLMLoginViewController.h"
#include "Accounts/SignIn/VLMOAuthRedirect.h"
#include "Accounts/SignIn/VLMSignInSettings.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Platform/Dispatch/Clock.h"
#include "Platform/Google/LoopbackRedirectListener.h"
#include "Platform/Net/UrlEncoding.h"
#include "Platform/UI/UriLauncher.h"
#include "support/LogCapture.h"

#include <httplib.h>

#include <glib.h>

#include <mutex>
#include <regex>
#include <thread>

using namespace nova::test;

namespace {

// What the stand-in browser does with the consent page it is sent to.
enum class Visit {
  sign_in,           // choose the first account and follow the redirect
  other_path_first,  // the same, after asking the listener for another path
  wrong_state,       // follow the redirect with another state
  stay_away,         // never come back
};

// The scheme, host and port of a URL, and the target a browser asks for ("http://h:1?q" asks
// for "/?q").
std::pair<std::string, std::string> split_url(const std::string& url) {
  const auto rest = url.find_first_of("/?#", url.find("://") + 3);
  if (rest == std::string::npos) return {url, "/"};
  const std::string target = url.substr(rest, url.find('#', rest) - rest);
  return {url.substr(0, rest), target.front() == '/' ? target : "/" + target};
}

// The redirect URL's port as the authorization URL names it.
int redirect_port(const std::string& authorization_url) {
  const auto at = authorization_url.find("redirect_uri=");
  if (at == std::string::npos) return -1;
  const auto end = authorization_url.find('&', at);
  const std::string redirect =
      nova::net::percent_decode(authorization_url.substr(at + 13, end == std::string::npos ? end : end - at - 13));
  GUri* uri = g_uri_parse(redirect.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return -1;
  const int port = g_uri_get_port(uri);
  g_uri_unref(uri);
  return port;
}

// The browser: records every page it is asked to open; visits the first one on its own thread.
class StandInBrowser {
 public:
  // `at_first_open` runs on the main thread when the window first opens the page.
  explicit StandInBrowser(Visit visit, std::function<void()> at_first_open = {})
      : visit_(visit), at_first_open_(std::move(at_first_open)) {
    nova::ui::set_uri_launcher([this](const std::string& url) {
      if (at_first_open_) std::exchange(at_first_open_, nullptr)();
      std::lock_guard lock(mutex_);
      opened_.push_back(url);
      if (opened_.size() == 1 && visit_ != Visit::stay_away) thread_ = std::thread([this, url] { go(url); });
      return true;
    });
  }
  ~StandInBrowser() {
    nova::ui::set_uri_launcher({});
    if (thread_.joinable()) thread_.join();
  }

  struct Seen {
    bool done = false;
    std::string failure;     // what went wrong before the redirect
    int other_status = 0;    // the listener's answer to another path
    int redirect_status = 0;  // its answer to the redirect
    std::string redirect_page;
    std::string code;  // the code google-fake sent back
  };
  Seen seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  std::vector<std::string> opened() {
    std::lock_guard lock(mutex_);
    return opened_;
  }

 private:
  void go(const std::string& authorization_url) {
    Seen seen;
    visit(authorization_url, seen);
    seen.done = true;
    std::lock_guard lock(mutex_);
    seen_ = seen;
  }

  void visit(const std::string& authorization_url, Seen& seen) {
    const auto [base, target] = split_url(authorization_url);
    httplib::Client google(base);
    google.set_keep_alive(false);
    const auto consent = google.Get(target);
    if (!consent || consent->status != 200) {
      seen.failure = "no consent page";
      return;
    }
    std::smatch link;
    if (!std::regex_search(consent->body, link, std::regex("id=\"account-0\" class=\"account\" href=\"([^\"]+)\""))) {
      seen.failure = "no account link on the consent page";
      return;
    }
    const std::string href = std::regex_replace(link[1].str(), std::regex("&amp;"), "&");
    const auto approved = google.Get(href);
    if (!approved || approved->status != 302) {
      seen.failure = "the account link did not redirect";
      return;
    }
    std::string location = approved->get_header_value("Location");
    seen.code = VLMOAuthRedirect::items(location).code.value_or("");
    if (visit_ == Visit::wrong_state) {
      location = std::regex_replace(location, std::regex("state=[^&]*"), "state=not-the-one-sent");
    }
    const auto [listener, redirect] = split_url(location);
    httplib::Client back(listener);
    back.set_keep_alive(false);
    if (visit_ == Visit::other_path_first) {
      const auto other = back.Get("/favicon.ico");
      seen.other_status = other ? other->status : -1;
    }
    const auto answer = back.Get(redirect);
    seen.redirect_status = answer ? answer->status : -1;
    if (answer) seen.redirect_page = answer->body;
  }

  const Visit visit_;
  std::function<void()> at_first_open_;
  std::mutex mutex_;
  std::vector<std::string> opened_;
  Seen seen_;
  std::thread thread_;
};

class BrowserSignInNetTest : public AddAccountChainNetTest {
 protected:
  void SetUp() override {
    AddAccountChainNetTest::SetUp();
    VLMSignInSettings settings;
    settings.flow = VLMSignInSettings::Flow::browser;
    VLMSignInSettings::set_shared(settings);
  }
  void TearDown() override {
    VLMSignInSettings::set_shared({});
    AddAccountChainNetTest::TearDown();
  }

  std::shared_ptr<VLMLoginViewController> login() {
    auto window = windows_->last_sign_in.lock();
    return window ? window->login_view_controller() : nullptr;
  }

  // The stored account's tokens.
  nova::google::TokenResponse stored_tokens(const std::string& mail) {
    return stack().perform_read([&](nova::data::Transaction& t) {
      VLMAccount account = VLMAccount::fetch_one(t, VLMAccount::request().where(nova::data::Key("mail") == mail));
      if (!account || !account.tokenData()) return nova::google::TokenResponse{};
      return VLMGoogleAuthorizationArchive::unarchive(*account.tokenData())->auth_state().last_token_response;
    });
  }

  // True when a new listener gets the port: nothing holds it any more.
  static bool port_free(int port) {
    nova::google::LoopbackRedirectListener::Options options;
    options.preferred_port = port;
    auto listener = nova::google::LoopbackRedirectListener::open(options, nova::DispatchQueue::main(), {});
    return listener && listener->port() == port;
  }

  LogCapture log_;
};

struct CompletingCase {
  const char* name;
  Visit visit;
  int other_status;  // 0: no other request
};

void PrintTo(const CompletingCase& c, std::ostream* out) { *out << c.name; }

class CompletingBrowserSignInNetTest : public BrowserSignInNetTest,
                                       public ::testing::WithParamInterface<CompletingCase> {};

// The browser comes back with the code: the token request follows, the account is stored with
// its tokens, the browser reads the closing page, and the log holds no code, verifier or token.
// A request to another path first gets 404 and changes nothing.
TEST_P(CompletingBrowserSignInNetTest, TheChainCompletesWithTokens) {
  const CompletingCase& c = GetParam();
  std::string verifier;
  StandInBrowser browser(c.visit, [&] {
    if (auto controller = login(); controller && controller->config) verifier = controller->config->code_verifier;
  });
  const Outcome outcome = add_account();
  const auto seen = browser.seen();
  ASSERT_TRUE(outcome.finished) << "the browser: " << seen.failure << " " << seen.redirect_status;
  EXPECT_FALSE(outcome.error) << outcome.error->text();
  ASSERT_TRUE(seen.done);
  EXPECT_EQ(seen.failure, "");
  EXPECT_EQ(seen.other_status, c.other_status);
  EXPECT_EQ(seen.redirect_status, 200);
  EXPECT_NE(seen.redirect_page.find(VLMBrowserSignIn::done_text), std::string::npos);
  EXPECT_EQ(browser.opened().size(), 1u);
  EXPECT_EQ(sign_in_window(), nullptr);

  EXPECT_EQ(stored_accounts(), 1);
  EXPECT_EQ(count_requests("oauth2.token"), 1);
  const auto tokens = stored_tokens(alice_mail);
  EXPECT_FALSE(tokens.access_token.empty());
  ASSERT_FALSE(tokens.refresh_token.empty());

  const std::string log = log_.text();
  EXPECT_FALSE(log.empty());
  for (const std::string& secret : {seen.code, verifier, tokens.access_token, tokens.refresh_token}) {
    ASSERT_FALSE(secret.empty());
    EXPECT_EQ(log.find(secret), std::string::npos) << "the log holds " << secret;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CompletingBrowserSignInNetTest,
                         ::testing::Values(CompletingCase{"straight_back", Visit::sign_in, 0},
                                           CompletingCase{"another_path_first", Visit::other_path_first, 404}),
                         [](const ::testing::TestParamInfo<CompletingCase>& info) { return std::string(info.param.name); });

// A redirect that brings another state ends with the state error before any token request.
TEST_F(BrowserSignInNetTest, AWrongStateEndsWithTheStateError) {
  StandInBrowser browser(Visit::wrong_state);
  const Outcome outcome = add_account();
  ASSERT_TRUE(outcome.finished);
  ASSERT_TRUE(outcome.error);
  EXPECT_TRUE(outcome.error->is(login_error::state_mismatch)) << outcome.error->text();
  EXPECT_EQ(browser.seen().redirect_status, 200);
  EXPECT_EQ(count_requests("oauth2.token"), 0);
  EXPECT_EQ(stored_accounts(), 0);
}

enum class Ending { cancel, window_closed, time_out };

struct EndingCase {
  const char* name;
  Ending ending;
};

void PrintTo(const EndingCase& c, std::ostream* out) { *out << c.name; }

class EndedBrowserSignInNetTest : public BrowserSignInNetTest, public ::testing::WithParamInterface<EndingCase> {};

// While the browser has not come back, the window says where to look and can open the page
// again. Cancel, closing the window and the time-out (shortened, on a stepped clock) end the
// chain with login_error.cancel, no token request, no alert, and the listener's port free again.
TEST_P(EndedBrowserSignInNetTest, EndsWithCancelAndFreesThePort) {
  const EndingCase& c = GetParam();
  VLMSignInSettings settings = VLMSignInSettings::shared();
  settings.browser_timeout = std::chrono::seconds(5);
  VLMSignInSettings::set_shared(settings);
  auto clock = std::make_shared<nova::ManualClock>();
  std::optional<nova::ScopedClock> stepped;
  if (c.ending == Ending::time_out) stepped.emplace(clock);

  StandInBrowser browser(Visit::stay_away);
  bool waited = false;
  const Outcome outcome = add_account([&](Gtk::Window& window) {
    auto controller = login();
    ASSERT_TRUE(controller);
    ASSERT_TRUE(controller->signs_in_with_browser());
    VLMBrowserSignInView* view = controller->browser_view();
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->get_mapped());
    EXPECT_NE(view->message_text().find("your browser"), std::string::npos);
    click(view->open_again_button());
    waited = true;
    switch (c.ending) {
      case Ending::cancel: click(view->cancel_button()); break;
      case Ending::window_closed: window.close(); break;
      case Ending::time_out:
        clock->advance(std::chrono::seconds(4));
        nova::drain_main_queue();
        EXPECT_TRUE(window.get_visible());  // not yet
        clock->advance(std::chrono::seconds(1));
        break;
    }
  });
  ASSERT_TRUE(waited);
  ASSERT_TRUE(outcome.finished);
  ASSERT_TRUE(outcome.error);
  EXPECT_TRUE(outcome.error->is(login_error::cancel)) << outcome.error->text();
  EXPECT_EQ(toplevels<Gtk::MessageDialog>().size(), 0u);
  EXPECT_EQ(sign_in_window(), nullptr);
  EXPECT_EQ(count_requests("oauth2.token"), 0);
  EXPECT_EQ(stored_accounts(), 0);

  const auto opened = browser.opened();
  ASSERT_EQ(opened.size(), 2u);  // the first time and "Open the page again"
  EXPECT_EQ(opened[0], opened[1]);
  const int port = redirect_port(opened[0]);
  ASSERT_GT(port, 0);
  EXPECT_TRUE(port_free(port));
}

INSTANTIATE_TEST_SUITE_P(Cases, EndedBrowserSignInNetTest,
                         ::testing::Values(EndingCase{"cancel", Ending::cancel},
                                           EndingCase{"window_closed", Ending::window_closed},
                                           EndingCase{"time_out", Ending::time_out}),
                         [](const ::testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.name); });

// With the configured port taken, the listener takes another and the redirect names it.
TEST_F(BrowserSignInNetTest, ATakenPortMovesTheRedirect) {
  nova::google::LoopbackRedirectListener::Options options;
  options.preferred_port = 9004;
  auto holder = nova::google::LoopbackRedirectListener::open(options, nova::DispatchQueue::main(), {});
  ASSERT_TRUE(holder);
  // Whoever holds 9004 (this test, or something else on the machine), the sign-in goes elsewhere.
  StandInBrowser browser(Visit::sign_in);
  const Outcome outcome = add_account();
  ASSERT_TRUE(outcome.finished);
  EXPECT_FALSE(outcome.error) << outcome.error->text();
  ASSERT_EQ(browser.opened().size(), 1u);
  const int port = redirect_port(browser.opened()[0]);
  EXPECT_GT(port, 0);
  EXPECT_NE(port, 9004);
  EXPECT_EQ(browser.seen().redirect_status, 200);
  EXPECT_EQ(stored_accounts(), 1);
}

}  // namespace
