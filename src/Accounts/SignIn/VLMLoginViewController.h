// The sign-in page: runs the OAuth 2.0 authorization-code flow for a Google account. It opens
// the consent page, takes the redirect to the loopback address, checks the state, exchanges the
// code (with its PKCE verifier) for tokens and calls `completion` exactly once with the auth
// state or an error. It never closes its window. Main thread only; the token answer is
// delivered on the main queue too.
//
// Which way the consent page is shown is VLMSignInSettings': either in an embedded web view with
// an ephemeral network session (no cookie or site data of an earlier sign-in, nothing kept
// afterwards), which catches the main frame's redirect (which pages it may show is
// VLMSignInNavigation's; above the page a line names the host of the page shown); or in the
// desktop's browser, with a listener on the loopback address taking the redirect while the
// window says where to look and offers to open the page again or cancel.
#pragma once

#include "Accounts/Google/VLMGmailUtility.h"
#include "Core/Errors/VLMError.h"
#include "Platform/Google/OAuthTypes.h"
#include "Toolkit/Controllers/VLMViewController.h"
#include "Toolkit/Windows/VLMWindowProtocols.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Gtk {
class Label;
class Stack;
}  // namespace Gtk
namespace nova::web {
class WebView;
struct NavigationRequest;
enum class NavigationDecision;
}  // namespace nova::web

class VLMBrowserSignIn;
class VLMBrowserSignInView;
class VLMOAuthWindowController;

class VLMLoginViewController : public VLMViewController, public VLMWindowDelegateProtocol {
 public:
  using Completion = std::function<void(std::optional<VLMError> error, std::optional<nova::google::AuthState> state)>;

  VLMLoginViewController();
  ~VLMLoginViewController() override;

  bool oauth_ended = false;    // the outcome has been reported; later ones are dropped
  bool webview_ended = false;  // the redirect was caught
  std::weak_ptr<VLMOAuthWindowController> window_controller;
  Completion completion;
  std::optional<std::string> state;  // the state sent in the authorization URL
  std::optional<VLMGmailUtility::OAuthConfig> config;
  std::optional<std::string> redirect_url;

  // The page, made on first use; released when the window closes.
  nova::web::WebView& web_view();

  virtual void launch_oauth();
  virtual void exchange_code(const std::optional<std::string>& code, const std::optional<std::string>& returned_state);
  virtual void oauth_failed(const VLMError& error);
  virtual void end_oauth();

  void token_received(std::optional<nova::google::TokenResponse> response, std::optional<VLMError> error);
  nova::web::NavigationDecision decide_navigation(const nova::web::NavigationRequest& request);
  void window_will_close() override;

  // The host named above the page (empty before the first page is shown).
  std::string shown_host() const;

  // True once the sign-in goes on in the browser; the view it shows meanwhile (null before the
  // view is loaded).
  bool signs_in_with_browser() const { return browser_ != nullptr; }
  VLMBrowserSignInView* browser_view() const { return browser_view_; }

  // The longest wait for the consent page.
  static constexpr int load_timeout_seconds = 60;

 protected:
  void setup_view() override;
  virtual std::unique_ptr<nova::web::WebView> make_web_view();

 private:
  void page_committed();
  // The consent page's URL for `config`, with `state` set; false (the flow has failed) when
  // none can be made.
  bool make_authorization_url(std::string& url);
  void launch_in_browser();
  void browser_redirected(const std::string& url);
  void end_browser();
  void release_web_view();

  std::unique_ptr<nova::web::WebView> web_view_;
  std::unique_ptr<VLMBrowserSignIn> browser_;
  Gtk::Stack* pages_ = nullptr;                   // owned by the view
  Gtk::Label* host_label_ = nullptr;              // owned by the view
  VLMBrowserSignInView* browser_view_ = nullptr;  // owned by the view
};
