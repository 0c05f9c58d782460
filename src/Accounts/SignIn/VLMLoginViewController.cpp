/*
 * Drives a Google sign-in from launch to one call of the completion. launch_oauth chooses between
 * the embedded page, where decide_navigation catches the redirect, and the desktop's browser,
 * where browser_redirected receives it. Both hand the code and state to exchange_code, whose reply
 * token_received turns into the auth state. Failures and cancels go through oauth_failed, and
 * `oauth_ended` lets only the first outcome through. Callbacks hold the controller weakly, so a
 * late one finds nothing to act on.
 */
#include "Accounts/SignIn/VLMLoginViewController.h"

#include "Accounts/SignIn/VLMBrowserSignIn.h"
#include "Accounts/SignIn/VLMBrowserSignInView.h"
#include "Accounts/SignIn/VLMOAuthRedirect.h"
#include "Accounts/SignIn/VLMOAuthWindowController.h"
#include "Accounts/SignIn/VLMSignInNavigation.h"
#include "Accounts/SignIn/VLMSignInSettings.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Google/OAuthClient.h"
#include "Platform/UI/UriLauncher.h"
#include "Platform/Web/WebView.h"
#include "Toolkit/Controllers/VLMControllerView.h"
#include "Toolkit/Helpers/VLMViewConstraints.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>
#include <gtkmm/widget.h>

namespace {

// The OAuth client's failure as an error value (its text names status and error code only).
VLMError error_of(const nova::google::OAuthError& error) {
  // A transport failure's own code comes first; without one the HTTP status serves, so a 400 reply
  // gives code 400.
  const int code = error.transport ? error.transport->code : static_cast<int>(error.http_status);
  return VLMError::foreign("oauth", code, error.text());
}

}  // namespace

VLMLoginViewController::VLMLoginViewController() = default;
VLMLoginViewController::~VLMLoginViewController() = default;

std::unique_ptr<nova::web::WebView> VLMLoginViewController::make_web_view() {
  nova::web::WebViewOptions options;
  options.ephemeral = true;
  auto view = std::make_unique<nova::web::WebView>(options);
  std::weak_ptr<VLMViewController> weak = weak_from_this();
  view->set_navigation_policy([weak](const nova::web::NavigationRequest& request) {
    auto self = std::static_pointer_cast<VLMLoginViewController>(weak.lock());
    // With the controller gone nothing can judge the request, so it is cancelled.
    return self ? self->decide_navigation(request) : nova::web::NavigationDecision::cancel;
  });
  view->on_load_changed([weak](nova::web::LoadEvent event) {
    // Only from the commit on does the view's URI belong to the page being shown; an earlier
    // update could name a host whose page is not there yet.
    if (event != nova::web::LoadEvent::committed) return;
    if (auto self = std::static_pointer_cast<VLMLoginViewController>(weak.lock())) self->page_committed();
  });
  return view;
}

nova::web::WebView& VLMLoginViewController::web_view() {
  // Made on first use. After release_web_view a call here would make a new view that is not in the
  // window.
  if (!web_view_) web_view_ = make_web_view();
  return *web_view_;
}

void VLMLoginViewController::setup_view() {
  auto* root = dynamic_cast<VLMControllerView*>(&view());
  Gtk::Widget& page = web_view().widget();
  // The window has no address bar: the line above the page names the host it comes from.
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
  host_label_ = Gtk::make_managed<Gtk::Label>();
  host_label_->set_halign(Gtk::Align::START);
  host_label_->set_margin(4);
  host_label_->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
  column->append(*host_label_);
  page.set_expand(true);
  column->append(page);

  std::weak_ptr<VLMViewController> weak = weak_from_this();
  browser_view_ = Gtk::make_managed<VLMBrowserSignInView>();
  browser_view_->on_open_again = [weak] {
    auto self = std::static_pointer_cast<VLMLoginViewController>(weak.lock());
    // The status line follows the result of the retry. browser_ is null until launch_in_browser
    // has started a listener.
    if (self && self->browser_) self->browser_view_->set_browser_opened(self->browser_->open_again());
  };
  browser_view_->on_cancel = [weak] {
    if (auto self = std::static_pointer_cast<VLMLoginViewController>(weak.lock())) {
      // Takes the same path as closing the window, so the completion receives login_error::cancel.
      self->oauth_failed(VLMError(login_error::cancel));
    }
  };

  pages_ = Gtk::make_managed<Gtk::Stack>();
  pages_->add(*column, "page");
  pages_->add(*browser_view_, "browser");
  // The embedded page shows first; launch_in_browser switches to "browser" by the name given
  // above.
  pages_->set_visible_child("page");
  if (root) {
    root->add_subview(*pages_);
    fill_superview(*pages_);
  }
  VLMViewController::start();
}

void VLMLoginViewController::page_committed() {
  if (!host_label_ || !web_view_) return;
  // A URL without a host empties the line, so the previous page's host does not stay on show.
  host_label_->set_text(VLMOAuthRedirect::host(web_view_->uri()).value_or(""));
}

std::string VLMLoginViewController::shown_host() const { return host_label_ ? std::string(host_label_->get_text()) : ""; }

void VLMLoginViewController::launch_oauth() {
  if (!config) {
    oauth_failed(VLMError(login_error::missing_configuration));
    return;
  }
  // Clears what an earlier launch left, because the assignment below is conditional.
  redirect_url.reset();
  if (VLMSignInSettings::shared().uses_browser(config->auth_url)) {
    launch_in_browser();
    return;
  }
  // When the configured redirect is not a URL, redirect_url stays empty and exchange_code falls
  // back to config->redirect_uri.
  if (VLMOAuthRedirect::is_url(config->redirect_uri)) redirect_url = config->redirect_uri;
  std::string url;
  if (!make_authorization_url(url)) return;
  // The rules go in before the load so that they apply from its first request.
  web_view().set_load_rules(VLMSignInNavigation::load_rules(redirect_url, config->auth_url));
  web_view().load_uri(url, std::chrono::seconds(load_timeout_seconds));
}

// Keeps the state that was sent, for exchange_code to compare. On false the failure has already
// been reported through oauth_failed, so callers just return.
bool VLMLoginViewController::make_authorization_url(std::string& url) {
  try {
    auto [authorization_url, sent_state] = VLMGmailUtility::authorization_url(*config);
    url = std::move(authorization_url);
    state = std::move(sent_state);
    return true;
  } catch (const VLMError& error) {
    log_error("launching oauth " + error.text());
    oauth_failed(error);
    return false;
  }
}

void VLMLoginViewController::launch_in_browser() {
  std::weak_ptr<VLMViewController> weak = weak_from_this();
  VLMBrowserSignIn::Handlers handlers;
  handlers.redirected = [weak](const std::string& url) {
    if (auto self = std::static_pointer_cast<VLMLoginViewController>(weak.lock())) self->browser_redirected(url);
  };
  handlers.timed_out = [weak] {
    auto self = std::static_pointer_cast<VLMLoginViewController>(weak.lock());
    // An outcome may already have been reported; the timeout then has nothing to add, not even a
    // log line.
    if (!self || self->oauth_ended) return;
    log_info("sign-in in the browser timed out");
    self->oauth_failed(VLMError(login_error::cancel));
  };
  std::string why;
  browser_ = VLMBrowserSignIn::start(config->redirect_uri, VLMSignInSettings::shared().browser_timeout,
                                     std::move(handlers), &why);
  if (!browser_) {
    const VLMError error(gmail_error::create_ouath_config);
    log_error("launching oauth " + error.text() + ": no listener for the redirect: " + why);
    oauth_failed(error);
    return;
  }
  // The redirect names the port actually bound: the authorization URL and the token request
  // must both carry it.
  config->redirect_uri = browser_->redirect_uri();
  // If the configuration named port 8080 but 49152 was bound, the authorization URL made next and
  // the later token request both name 49152.
  redirect_url = config->redirect_uri;
  std::string url;
  if (!make_authorization_url(url)) return;

  view();  // the waiting view is part of the loaded view
  browser_view_->set_account_hint(config->mail);
  pages_->set_visible_child("browser");
  // Opened last: the listener is bound and the waiting view is in place by the time the browser
  // can answer.
  const bool opened = browser_->open(url);
  if (!opened) log_warn("sign-in: no browser took the consent page");
  browser_view_->set_browser_opened(opened);
}

void VLMLoginViewController::browser_redirected(const std::string& url) {
  if (!browser_) return;
  webview_ended = true;
  // Stops the timer as well, so a timeout cannot cut off the exchange that starts now.
  end_browser();
  const auto items = VLMOAuthRedirect::items(url);
  exchange_code(items.code, items.state);
}

void VLMLoginViewController::end_browser() {
  // The ended object is kept, not reset: ending it again does nothing, and its open_again then
  // answers false.
  if (browser_) browser_->end();
}

nova::web::NavigationDecision VLMLoginViewController::decide_navigation(const nova::web::NavigationRequest& request) {
  using nova::web::NavigationDecision;
  using Decision = VLMSignInNavigation::Decision;
  if (!request.url) return NavigationDecision::allow;
  // The redirect and the authorization address are handed in, so the rules themselves depend on no
  // controller state.
  const Decision decision = VLMSignInNavigation::decide({*request.url, request.main_frame, request.new_window},
                                                        redirect_url, config ? config->auth_url : std::nullopt);
  switch (decision) {
    case Decision::allow: return NavigationDecision::allow;
    case Decision::ignore: return NavigationDecision::cancel;
    case Decision::browser:
      nova::ui::open_uri(*request.url);
      return NavigationDecision::cancel;
    case Decision::refuse:
      // Only the host: the rest of the URL may carry what the log must not.
      log_info("sign-in page refused a page of " + VLMOAuthRedirect::host(*request.url).value_or("no host"));
      return NavigationDecision::cancel;
    case Decision::redirect: break;
  }
  // Only Decision::redirect gets here, as the other cases have returned.
  webview_ended = true;
  const auto items = VLMOAuthRedirect::items(*request.url);
  // The decision is given first; the exchange goes on from the main queue.
  std::weak_ptr<VLMViewController> weak = weak_from_this();
  nova::DispatchQueue::main()->async([weak, items] {
    if (auto self = std::static_pointer_cast<VLMLoginViewController>(weak.lock())) {
      self->exchange_code(items.code, items.state);
    }
  });
  // The redirect only carries the answer, so its page is not loaded.
  return NavigationDecision::cancel;
}

void VLMLoginViewController::exchange_code(const std::optional<std::string>& code,
                                           const std::optional<std::string>& returned_state) {
  // The state is compared before the code is looked at, so a redirect that does not belong to this
  // sign-in is turned away whatever else it holds. If "abc" was sent, both "abd" and a missing
  // state end in state_mismatch; "abc" without a code ends in missing_code.
  if (!returned_state || !state || *returned_state != *state) {
    oauth_failed(VLMError(login_error::state_mismatch));
    return;
  }
  if (!code) {
    oauth_failed(VLMError(login_error::missing_code));
    return;
  }
  if (!config) {
    oauth_failed(VLMError(login_error::missing_configuration));
    return;
  }
  std::weak_ptr<VLMViewController> weak = weak_from_this();
  // OAuth requires the token request to repeat the redirect of the authorization request, and the
  // verifier to match the challenge sent there. The reply is asked for on the main queue.
  nova::google::OAuthClient::google(nova::DispatchQueue::main())
      .exchange_code(*code, redirect_url.value_or(config->redirect_uri), config->cid, config->sec,
                     config->code_verifier,
                     [weak](std::optional<nova::google::TokenResponse> response,
                            std::optional<nova::google::OAuthError> error) {
                       auto self = std::static_pointer_cast<VLMLoginViewController>(weak.lock());
                       if (!self) return;
                       std::optional<VLMError> failure;
                       if (error) failure = error_of(*error);
                       self->token_received(std::move(response), std::move(failure));
                     });
}

void VLMLoginViewController::token_received(std::optional<nova::google::TokenResponse> response,
                                            std::optional<VLMError> error) {
  // An error takes precedence, even if a response came with it.
  if (error) {
    oauth_failed(*error);
    return;
  }
  if (!response) {
    oauth_failed(VLMError(gmail_error::missing_response));
    return;
  }
  nova::google::AuthState auth_state;
  try {
    // The request is built again to record in the auth state what was asked for; this can throw,
    // and then the received tokens are not delivered.
    const auto request = VLMGmailUtility::authorization_request(config ? config->mail : std::nullopt);
    auto& authorization = auth_state.authorization_response;
    authorization.client_id = request.client_id;
    authorization.scopes = request.scopes;
    authorization.redirect_url = request.redirect_url;
    authorization.response_type = request.response_type;
    authorization.request_additional_parameters = request.additional_parameters;
  } catch (const VLMError& failure) {
    oauth_failed(failure);
    return;
  }
  auth_state.last_token_response = std::move(*response);
  // The user may have cancelled or closed the window during the exchange. The completion has then
  // heard its outcome, and this response is dropped.
  if (oauth_ended) return;
  // Set before the completion runs: if the completion closes the window, window_will_close must
  // not report a cancel on top of the success.
  oauth_ended = true;
  if (completion) completion(std::nullopt, std::move(auth_state));
  end_oauth();
}

void VLMLoginViewController::oauth_failed(const VLMError& error) {
  // Later failures are ignored without a log line, so callers need not check whether the sign-in
  // is over.
  if (oauth_ended) return;
  oauth_ended = true;
  log_error("oa_failx " + error.text());
  if (completion) completion(error, std::nullopt);
  end_oauth();
}

void VLMLoginViewController::end_oauth() {
  // The listener goes at once, so the port is free when the opener hears the outcome.
  if (nova::is_main_thread()) end_browser();
  std::weak_ptr<VLMViewController> weak = weak_from_this();
  nova::DispatchQueue::main()->async([weak] {
    auto self = std::static_pointer_cast<VLMLoginViewController>(weak.lock());
    if (!self) return;
    // Does the work for the other-thread case and changes nothing when the listener has already
    // ended.
    self->end_browser();
    if (self->web_view_) self->web_view_->stop_loading();
  });
}

void VLMLoginViewController::window_will_close() {
  // Closing the window before any outcome counts as a cancel; the completion hears it before the
  // web view is released.
  if (!oauth_ended) oauth_failed(VLMError(login_error::cancel));
  release_web_view();
}

void VLMLoginViewController::release_web_view() {
  if (!web_view_) return;
  // The window only hides on close and keeps its widgets: the page leaves it and the view ends,
  // and with it the page's web process (its session is the view's own).
  web_view_->end_web_process();
  Gtk::Widget& page = web_view_->widget();
  // The page must leave its parent before its owner is destroyed. The cast gives null when the
  // page was never put into the column.
  if (auto* column = dynamic_cast<Gtk::Box*>(page.get_parent())) column->remove(page);
  // The null pointer makes a second release return at once, and the block queued by end_oauth
  // skips stop_loading.
  web_view_.reset();
}
