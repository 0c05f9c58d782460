/*
 * Shows the configured support page in a web view and mediates between the page and the desktop.
 * Setup creates the view, installs the navigation rule and then loads the page, if there is an
 * address. File inputs arrive through a WebKit signal and are held as one pending request, which
 * the chooser's completion answers later. Replacing or dropping that request cancels it, so the
 * page does not wait for an answer that cannot come.
 */
#include "Preferences/Panes/VLMPrefSupportViewController.h"

#include "Core/Utilities/VLMLocalized.h"
#include "Platform/Web/WebView.h"
#include "Preferences/Panes/VLMSupportPage.h"
#include "Toolkit/Controllers/VLMControllerView.h"
#include "Toolkit/Helpers/VLMViewConstraints.h"
#include "Toolkit/Windows/VLMPresenterUtility.h"

#include <gtkmm/window.h>
#include <webkit/webkit.h>

// A file input waiting for the chooser's answer; answered once, by the chooser or (cancelled) when
// the pane goes first.
struct VLMPrefSupportViewController::PendingChoice {
  // The extra reference keeps the request alive after the signal handler has returned, since the
  // chooser answers later; answer releases it.
  explicit PendingChoice(WebKitFileChooserRequest* waiting) : request(WEBKIT_FILE_CHOOSER_REQUEST(g_object_ref(waiting))) {}
  ~PendingChoice() { answer({}); }
  void answer(const std::vector<std::string>& paths) {
    // A null request marks one already answered, so the destructor's call after a normal answer
    // does nothing.
    if (!request) return;
    if (paths.empty()) {
      webkit_file_chooser_request_cancel(request);
    } else {
      // WebKit expects a null-terminated array. Just the first path is handed over, matching the
      // single-file option given to the chooser.
      const char* files[] = {paths.front().c_str(), nullptr};
      webkit_file_chooser_request_select_files(request, files);
    }
    g_object_unref(request);
    request = nullptr;
  }
  WebKitFileChooserRequest* request;
};

namespace {

gboolean support_run_file_chooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer pane) {
  return static_cast<VLMPrefSupportViewController*>(pane)->run_file_chooser(request) ? TRUE : FALSE;
}

}  // namespace

VLMPrefSupportViewController::VLMPrefSupportViewController() { set_preferred_content_size(VLMSize{500, 600}); }

VLMPrefSupportViewController::~VLMPrefSupportViewController() {
  // The handler was connected with a raw pointer to this pane, so it must not outlive it.
  if (support_web_view_ && chooser_handler_) g_signal_handler_disconnect(support_web_view_->native(), chooser_handler_);
  pending_.reset();  // an input still waiting gets no file
  // The page's process is the view's alone (its own session): WebKit would keep it running
  // for a while after the view has gone.
  if (support_web_view_) support_web_view_->end_web_process();
}

std::shared_ptr<VLMPrefSupportViewController> VLMPrefSupportViewController::show_window() {
  auto pane = std::make_shared<VLMPrefSupportViewController>();
  VLMPresenterUtility::present(pane, nullptr, false);
  // The window is looked up after presenting; if there is none, the title is skipped.
  if (Gtk::Window* shown = pane->window()) shown->set_title(vlm_localized("Support"));
  return pane;
}

// Creates the view and connects the file chooser signal once; later calls return the same view, so
// the handler is not connected twice.
nova::web::WebView& VLMPrefSupportViewController::support_web_view() {
  if (!support_web_view_) {
    nova::web::WebViewOptions options;
    options.ephemeral = true;
    support_web_view_ = std::make_unique<nova::web::WebView>(options);
    chooser_handler_ =
        g_signal_connect(support_web_view_->native(), "run-file-chooser", G_CALLBACK(support_run_file_chooser), this);
  }
  return *support_web_view_;
}

void VLMPrefSupportViewController::setup_view() {
  auto& root = dynamic_cast<VLMControllerView&>(view());
  nova::web::WebView& web = support_web_view();
  root.add_subview(web.widget());
  fill_superview(web.widget());

  page_url_ = VLMSupportPage::configured_url();
  if (page_url_) {
    // The policy keeps its own copy of the address and does not depend on the pane or on
    // page_url_.
    const std::string page = *page_url_;
    web.set_navigation_policy([page](const nova::web::NavigationRequest& request) {
      // Requests that are neither link clicks nor meant for a new window are allowed whatever
      // their site. A clicked mail link has no host, so same_site is false and it goes to the
      // desktop; a click to another path of the page's own site stays in the view.
      const bool followed = request.type == nova::web::NavigationRequest::Type::link_clicked || request.new_window;
      if (!followed || !request.url || VLMSupportPage::same_site(*request.url, page)) {
        return nova::web::NavigationDecision::allow;
      }
      VLMPresenterUtility::open_link(*request.url);
      return nova::web::NavigationDecision::cancel;
    });
    web.load_uri(page, std::chrono::duration_cast<std::chrono::milliseconds>(load_timeout));
  }
  start();
}

bool VLMPrefSupportViewController::run_file_chooser(WebKitFileChooserRequest* request) {
  // A new input's question replaces one still open; the older one gets no file.
  auto pending = std::make_shared<PendingChoice>(request);
  // Overwriting pending_ drops the older choice, whose destructor cancels its request. If its
  // chooser answers afterwards, the weak pointer below no longer locks and the answer is ignored.
  pending_ = pending;
  nova::ui::FileChooserOptions options;
  options.action = nova::ui::FileChooserOptions::Action::open;
  options.title = vlm_localized("Choose File");
  options.multiple = false;
  // The pane stays the lasting owner of the choice; a strong pointer in the completion would
  // postpone the cancelling until the chooser let go of it.
  std::weak_ptr<PendingChoice> weak = pending;
  choose_files(options, window(), [weak](std::vector<std::string> paths) {
    if (auto waiting = weak.lock()) waiting->answer(paths);
  });
  return true;
}
