// The sign-in window against the loopback Google service: the consent page, the redirect, the
// state check, the user's cancel and the ephemeral session. The service listens on 127.0.0.2;
// the redirect goes to 127.0.0.1:9004, where nothing listens (the window catches it).
#include "Accounts/Google/VLMGmailUtility.h"
#include "Accounts/SignIn/VLMLoginViewController.h"
#include "Accounts/SignIn/VLMOAuthWindowController.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Platform/Google/GoogleEndpoints.h"
#include "Platform/Net/UrlEncoding.h"
#include "Platform/UI/ModalRun.h"
#include "Platform/UI/UriLauncher.h"
#include "Platform/Web/WebView.h"
#include "guisupport/GuiTest.h"
#include "support/FakeProcess.h"
#include "support/GoogleClient.h"
#include "support/LogCapture.h"
#include "support/LoopbackHttpServer.h"
#include "support/ProcessTree.h"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <atomic>
#include <memory>
#include <set>

using namespace nova::test;
using nlohmann::json;

namespace {

const std::string kClientId = "424242-nova.apps.googleusercontent.com";
const std::string kClientSecret = "nova-test-client-secret-1";

// The window as the add-account chain opens it, with the outcomes it reports.
class SignInWindow {
 public:
  explicit SignInWindow(std::optional<std::string> hint = std::nullopt) {
    controller = VLMGenericWindowController::create_window<VLMOAuthWindowController>(nullptr, "oauth_window", nullptr,
                                                                                     nullptr);
    login = controller->login_view_controller();
    auto config = VLMGmailUtility::make_oauth_config();
    config.mail = std::move(hint);
    login->config = config;
    login->window_controller = controller;
    login->completion = [this](std::optional<VLMError> error, std::optional<nova::google::AuthState> state) {
      ++calls;
      this->error = std::move(error);
      this->state = std::move(state);
    };
    controller->set_window_delegate(login);
    login->launch_oauth();
    controller->show_window();
    nova::ui::ModalRun::begin(*controller->window());
  }
  ~SignInWindow() {
    login->completion = nullptr;
    controller->close();
    spin_for(std::chrono::milliseconds(50));
  }

  bool consent_page_shown() {
    return wait_until([&] { return login->web_view().title() == "Sign in - Google Accounts" && !login->web_view().is_loading(); });
  }

  // Runs a script in the page and waits for its JSON value.
  std::optional<std::string> js(const std::string& script) {
    bool done = false;
    std::optional<std::string> value;
    login->web_view().evaluate_javascript(script, [&](std::optional<std::string> json, std::optional<std::string>) {
      value = std::move(json);
      done = true;
    });
    wait_until([&] { return done; });
    return value;
  }

  bool ended() {
    return wait_until([&] { return calls > 0; });
  }

  std::shared_ptr<VLMOAuthWindowController> controller;
  std::shared_ptr<VLMLoginViewController> login;
  int calls = 0;
  std::optional<VLMError> error;
  std::optional<nova::google::AuthState> state;
};

class SignInWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fake_ = std::make_unique<FakeProcess>(fixture("google-fake-mailbox"), std::vector<std::string>{"--client-id", kClientId},
                                          "127.0.0.2");
  }
  static void TearDownTestSuite() { fake_.reset(); }

  void SetUp() override {
    ASSERT_TRUE(gtk_ready()) << "no display";
    client_ = std::make_unique<GoogleClient>(fake_->host(), fake_->port());
    client_->reset();
    nova::google::GoogleEndpoints::set_shared(nova::google::GoogleEndpoints::all_at(fake_->base_url()));
    VLMGmailUtility::client_id = kClientId;
    VLMGmailUtility::client_secret = kClientSecret;
  }
  void TearDown() override { nova::google::GoogleEndpoints::set_shared({}); }

  // The requests the service has seen, optionally only those of one path.
  std::vector<json> requests(const std::string& path = {}) {
    std::vector<json> found;
    const json log = client_->control("GET", "/_fake/requests");
    for (const auto& request : log["requests"]) {
      if (path.empty() || request["path"] == path) found.push_back(request);
    }
    return found;
  }
  static bool has_header(const json& request, const std::string& name) {
    for (const auto& [key, value] : request["headers"].items()) {
      if (nova::net::header_name_equals(key, name)) return true;
    }
    return false;
  }

  GoogleClient& client() { return *client_; }

  static inline std::unique_ptr<FakeProcess> fake_;
  std::unique_ptr<GoogleClient> client_;
};

TEST_F(SignInWindowTest, ConsentPageThenTheRedirectCompletesOnceWithTokens) {
  LogCapture log;
  SignInWindow window;
  Gtk::Window& gtk_window = *window.controller->window();
  EXPECT_EQ(gtk_window.get_title(), "Gmail Login");
  int width = 0, height = 0;
  gtk_window.get_default_size(width, height);
  EXPECT_EQ(width, 800);
  EXPECT_EQ(height, 800);
  EXPECT_TRUE(window.login->web_view().is_ephemeral());
  ASSERT_TRUE(window.consent_page_shown());
  EXPECT_EQ(window.js("document.querySelectorAll('a.account').length"), "2");
  EXPECT_EQ(window.login->shown_host(), "127.0.0.2");  // the window has no address bar

  // The page is drawn by its own process: wait until the window shows it.
  const auto shot = artifact("signin-window.png");
  EXPECT_TRUE(save_png_when_drawn(gtk_window, shot, 0.005));

  // The request carried the state the window keeps and a PKCE challenge.
  const auto authorize = requests("/o/oauth2/auth");
  ASSERT_EQ(authorize.size(), 1u);
  EXPECT_EQ(authorize[0]["params"]["state"][0], *window.login->state);
  EXPECT_EQ(authorize[0]["params"]["code_challenge_method"][0], "S256");

  window.js("document.getElementById('account-0').click(); true");
  ASSERT_TRUE(window.ended());
  EXPECT_FALSE(window.error) << window.error->text();
  ASSERT_TRUE(window.state);
  EXPECT_FALSE(window.state->access_token().empty());
  EXPECT_FALSE(window.state->refresh_token().empty());
  EXPECT_TRUE(window.state->last_token_response.access_token_expiration);
  EXPECT_EQ(window.state->authorization_response.client_id, kClientId);
  EXPECT_TRUE(window.login->webview_ended);
  EXPECT_EQ(requests("/oauth2/v4/token").size(), 1u);

  // The window stays open for the opener, and nothing reports a second time.
  spin_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(gtk_window.get_visible());
  window.controller->close();
  EXPECT_EQ(window.calls, 1);
  EXPECT_EQ(log.text().find(kClientSecret), std::string::npos);
}

TEST_F(SignInWindowTest, ASecondSignInSeesNoCookieOfTheFirst) {
  {
    SignInWindow first;
    ASSERT_TRUE(first.consent_page_shown());
    first.js("document.cookie = 'nova_probe=1; max-age=3600; path=/'; true");
    // Within one sign-in the cookie is kept and sent back.
    first.login->web_view().reload();
    ASSERT_TRUE(first.consent_page_shown());
    EXPECT_EQ(first.js("document.cookie"), "\"nova_probe=1\"");
    const auto seen = requests("/o/oauth2/auth");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(has_header(seen[1], "Cookie"));
  }
  client().control("DELETE", "/_fake/requests");
  SignInWindow second;
  ASSERT_TRUE(second.consent_page_shown());
  EXPECT_EQ(second.js("document.cookie"), "\"\"");
  const auto seen = requests("/o/oauth2/auth");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_FALSE(has_header(seen[0], "Cookie"));
}

TEST_F(SignInWindowTest, RedirectsThatEndWithoutTokens) {
  struct Case {
    const char* name;
    std::function<std::string(const std::string& state)> url;
    std::function<bool(const VLMError&)> expected;
    bool token_request;
  } cases[] = {
      {"wrong state", [](const std::string&) { return "http://127.0.0.1:9004/?code=abc&state=WRONG"; },
       [](const VLMError& e) { return e.is(login_error::state_mismatch); }, false},
      {"no state", [](const std::string&) { return "http://127.0.0.1:9004/?code=abc"; },
       [](const VLMError& e) { return e.is(login_error::state_mismatch); }, false},
      {"no code", [](const std::string& s) { return "http://127.0.0.1:9004/?error=access_denied&state=" + s; },
       [](const VLMError& e) { return e.is(login_error::missing_code); }, false},
      // The made-up code is refused by the service.
      {"bad code", [](const std::string& s) { return "http://127.0.0.1:9004/?code=made-up&state=" + s; },
       [](const VLMError& e) { return e.domain() == "oauth" && e.text().find("invalid_grant") != std::string::npos; },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    client().control("DELETE", "/_fake/requests");
    LogCapture log;
    SignInWindow window;
    ASSERT_TRUE(window.consent_page_shown());
    window.js("location.href = '" + c.url(*window.login->state) + "'; true");
    ASSERT_TRUE(window.ended());
    ASSERT_TRUE(window.error);
    EXPECT_TRUE(c.expected(*window.error)) << window.error->text();
    EXPECT_FALSE(window.state);
    EXPECT_EQ(requests("/oauth2/v4/token").size(), c.token_request ? 1u : 0u);
    EXPECT_NE(log.text().find("oa_failx " + window.error->text()), std::string::npos) << log.text();
    EXPECT_TRUE(window.controller->window()->get_visible());
  }
}

TEST_F(SignInWindowTest, OfTwoCodesTheLastIsExchanged) {
  SignInWindow window;
  ASSERT_TRUE(window.consent_page_shown());
  // A real code for this sign-in, fetched from the service as the consent page would give it.
  client().control("PUT", "/_fake/consent", {{"approve_as", "alice@example.org"}});
  const auto& config = *window.login->config;
  const std::string path = "/o/oauth2/auth?response_type=code&client_id=" + nova::net::percent_encode(kClientId) +
                           "&redirect_uri=" + nova::net::percent_encode(config.redirect_uri) +
                           "&scope=openid&state=S&code_challenge=" + VLMGmailUtility::code_challenge(config.code_verifier) +
                           "&code_challenge_method=S256";
  const Reply answer = client().get(path);
  ASSERT_EQ(answer.status, 302) << answer.body;
  const auto code = query_value(answer.header("Location"), "code");
  ASSERT_TRUE(code);
  const std::string url = "http://127.0.0.1:9004/?code=first-made-up&state=" + *window.login->state +
                          "&code=" + nova::net::percent_encode(*code);
  window.js("location.href = '" + url + "'; true");
  ASSERT_TRUE(window.ended());
  EXPECT_FALSE(window.error) << window.error->text();
  EXPECT_TRUE(window.state);
}

TEST_F(SignInWindowTest, ClosingTheWindowCancelsAtOnce) {
  SignInWindow window;
  ASSERT_TRUE(window.consent_page_shown());
  ASSERT_TRUE(nova::ui::ModalRun::is_running());
  window.controller->close();
  EXPECT_EQ(window.calls, 1);
  ASSERT_TRUE(window.error);
  EXPECT_TRUE(window.error->is(login_error::cancel));
  EXPECT_FALSE(nova::ui::ModalRun::is_running());
}

TEST_F(SignInWindowTest, ClosingTheWindowEndsItsWebProcess) {
  const std::set<pid_t> before = web_processes_of();
  SignInWindow window;
  ASSERT_TRUE(window.consent_page_shown());
  std::set<pid_t> page_processes;
  for (pid_t pid : web_processes_of()) {
    if (!before.contains(pid)) page_processes.insert(pid);
  }
  ASSERT_EQ(page_processes.size(), 1u);
  const pid_t page_process = *page_processes.begin();
  window.controller->close();
  EXPECT_TRUE(wait_until([&] { return !process_alive(page_process); })) << "the closed window's web process lives on";
}

TEST_F(SignInWindowTest, ATokenAnswerAfterTheCancelIsDropped) {
  client().control("POST", "/_fake/faults", {{"method", "POST"}, {"path", "/oauth2/v4/token"}, {"action", "delay"},
                                             {"delay_ms", 1500}});
  SignInWindow window;
  ASSERT_TRUE(window.consent_page_shown());
  window.js("document.getElementById('account-0').click(); true");
  ASSERT_TRUE(wait_until([&] { return window.login->webview_ended; }));
  // The exchange is in flight: the service has the token request and holds its answer.
  ASSERT_TRUE(wait_until([&] { return requests("/oauth2/v4/token").size() == 1; }));
  window.controller->close();
  ASSERT_EQ(window.calls, 1);
  EXPECT_TRUE(window.error && window.error->is(login_error::cancel));
  // The answer goes out after the cancel; give it a moment to arrive, then nothing has changed.
  ASSERT_TRUE(wait_until([&] { return requests("/oauth2/v4/token")[0]["status"] != 0; }));
  spin_for(std::chrono::milliseconds(200));
  EXPECT_EQ(window.calls, 1);
  EXPECT_TRUE(window.error && window.error->is(login_error::cancel));
}

TEST_F(SignInWindowTest, AConfigurationWithoutConsentPageFailsAtOnce) {
  LogCapture log;
  auto controller =
      VLMGenericWindowController::create_window<VLMOAuthWindowController>(nullptr, "oauth_window", nullptr, nullptr);
  auto login = controller->login_view_controller();
  auto config = VLMGmailUtility::make_oauth_config();
  config.auth_url.reset();
  login->config = config;
  std::vector<VLMError> errors;
  login->completion = [&](std::optional<VLMError> error, std::optional<nova::google::AuthState>) {
    if (error) errors.push_back(*error);
  };
  login->launch_oauth();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].is(gmail_error::create_ouath_config));
  const std::string text = log.text();
  EXPECT_NE(text.find("launching oauth gmail_error.create_ouath_config"), std::string::npos) << text;
  EXPECT_NE(text.find("oa_failx gmail_error.create_ouath_config"), std::string::npos) << text;
  EXPECT_TRUE(requests("/o/oauth2/auth").empty());
  // Closing afterwards reports nothing more.
  controller->set_window_delegate(login);
  controller->close();
  EXPECT_EQ(errors.size(), 1u);
}

TEST_F(SignInWindowTest, ASuggestedAddressIsTheLoginHint) {
  SignInWindow window("bob@example.net");
  ASSERT_TRUE(window.consent_page_shown());
  const auto authorize = requests("/o/oauth2/auth");
  ASSERT_EQ(authorize.size(), 1u);
  EXPECT_EQ(authorize[0]["params"]["login_hint"][0], "bob@example.net");
  EXPECT_EQ(window.js("document.querySelectorAll('a.account').length"), "1");
}

// Here the redirect goes to a server of the test's own, so that any request reaching the
// redirect's origin would be seen: none does, from any frame, and only the main frame's
// navigation to the redirect's exact address ends the sign-in.
TEST_F(SignInWindowTest, OnlyTheMainFramesRedirectEndsTheSignInAndNothingReachesTheRedirectsOrigin) {
  std::atomic<int> redirect_hits{0};
  std::atomic<int> other_hits{0};
  LoopbackHttpServer redirect_server;
  redirect_server.server().Get(".*", [&](const httplib::Request&, httplib::Response& res) {
    ++redirect_hits;
    res.set_content("<html><body>redirect</body></html>", "text/html");
  });
  redirect_server.start();
  LoopbackHttpServer other;  // another port of the redirect's host
  other.server().Get(".*", [&](const httplib::Request&, httplib::Response& res) {
    ++other_hits;
    res.set_content("<html><head><title>other</title></head><body>other</body></html>", "text/html");
  });
  other.start();
  auto endpoints = nova::google::GoogleEndpoints::all_at(fake_->base_url());
  endpoints.redirect_uri = "http://127.0.0.1:" + std::to_string(redirect_server.port());
  nova::google::GoogleEndpoints::set_shared(endpoints);

  LogCapture log;
  SignInWindow window;
  ASSERT_TRUE(window.consent_page_shown());
  const std::string state = *window.login->state;
  const std::string redirect = endpoints.redirect_uri;
  struct Attempt {
    const char* name;
    std::string script;
    std::string refused_host;  // the log names it; empty: a frame's load, which says nothing
  } attempts[] = {
      {"a frame loads the redirect",
       "var f = document.createElement('iframe'); f.src = '" + redirect + "/?code=framed&state=" + state + "';"
       "document.body.appendChild(f); true",
       ""},
      {"the main frame goes to another path of the redirect's origin",
       "location.href = '" + redirect + "/elsewhere?code=made-up&state=" + state + "'; true", "127.0.0.1"},
      {"the main frame goes to another port of the redirect's host",
       "location.href = '" + other.url("/?code=made-up&state=" + state) + "'; true", "127.0.0.1"},
  };
  for (const auto& attempt : attempts) {
    SCOPED_TRACE(attempt.name);
    const std::size_t logged = log.text().size();
    window.js(attempt.script);
    // A frame's navigation is put to the window before the next attempt's.
    if (!attempt.refused_host.empty()) {
      ASSERT_TRUE(wait_until([&] {
        return log.text().find("refused a page of " + attempt.refused_host, logged) != std::string::npos;
      })) << log.text();
    }
    EXPECT_EQ(window.calls, 0);
    EXPECT_FALSE(window.login->webview_ended);
    ASSERT_TRUE(window.consent_page_shown());  // the page stays
  }
  EXPECT_TRUE(requests("/oauth2/v4/token").empty());

  // The consent page's own answer, a redirect of the main frame, ends it.
  window.js("document.getElementById('account-0').click(); true");
  ASSERT_TRUE(window.ended());
  EXPECT_FALSE(window.error) << window.error->text();
  EXPECT_TRUE(window.state);
  EXPECT_EQ(redirect_hits.load(), 0);
  EXPECT_EQ(other_hits.load(), 0);
}

// A link that asks for a new window opens in the desktop's browser, which has an address bar;
// the sign-in page stays as it is.
TEST_F(SignInWindowTest, ALinkForANewWindowOpensInTheBrowser) {
  std::vector<std::string> launched;
  nova::ui::set_uri_launcher([&](const std::string& uri) {
    launched.push_back(uri);
    return true;
  });
  SignInWindow window;
  ASSERT_TRUE(window.consent_page_shown());
  const auto windows = toplevel_windows().size();
  window.js("var a = document.createElement('a'); a.href = 'https://support.example.com/accounts?topic=1';"
            "a.target = '_blank'; document.body.appendChild(a); a.click(); true");
  EXPECT_TRUE(wait_until([&] { return !launched.empty(); }));
  nova::ui::set_uri_launcher({});
  EXPECT_EQ(launched, std::vector<std::string>{"https://support.example.com/accounts?topic=1"});
  EXPECT_EQ(toplevel_windows().size(), windows);
  EXPECT_EQ(window.calls, 0);
  EXPECT_TRUE(window.consent_page_shown());
}

}  // namespace
