/*
 * Runs the web view in which a message body or signature is edited and keeps the message's HTML in
 * step with the page. load_composer_html writes the message out as a page, sets the load rules and
 * loads it; the page reports back through script messages, and its ready message leads to
 * composer_loaded, which initializes the editor. From then on the page holds the current text:
 * height changes and sync_html read it with vlm_html() and store it in the message. page_ready_
 * tells whether such a read makes sense yet. Callbacks hold the controller weakly, as answers may
 * arrive after it has gone.
 */
#include "Composer/Editor/VLMComposerEditorWebViewController.h"

#include "Composer/Base/VLMComposerStartFocus.h"
#include "Composer/Editor/VLMComposerEditorPage.h"
#include "Core/Logging/VLMLog.h"
#include "Core/Preferences/VLMPreferenceData.h"
#include "Drafts/Body/VLMComposerContentBag.h"
#include "Drafts/Body/VLMDraftSignatureUtility.h"
#include "Drafts/Model/VLMComposerProxyMessageUtility.h"
#include "Platform/Data/Stack.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Html/HtmlEscape.h"
#include "Platform/Web/RenderFolders.h"
#include "Platform/Web/WebViewGroup.h"
#include "Toolkit/Controllers/VLMControllerView.h"
#include "Toolkit/Helpers/VLMViewConstraints.h"
#include "Toolkit/Windows/VLMPresenterUtility.h"
#include "Viewer/Html/VLMHtmlRenderUtility.h"

#include <gtkmm/window.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <utility>

namespace {

// Schemes are compared in lower case, so "HTTPS:" counts as "https"; a URL without a colon gives
// an empty scheme, which matches nothing. The unsigned char parameter matters because std::tolower
// is undefined for negative values.
std::string lower_scheme(const std::string& url) {
  const auto colon = url.find(':');
  std::string scheme = colon == std::string::npos ? std::string() : url.substr(0, colon);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return scheme;
}

// Runs the completion once: when called, or else when the last copy goes (a read the web view
// never answered because it went away), on a later turn of the main queue.
class Once {
 public:
  explicit Once(std::function<void()> completion) : state_(std::make_shared<State>(std::move(completion))) {}
  void operator()() const { state_->run(); }

 private:
  // The state is shared by all copies of a Once, so its destructor runs only when the last
  // callback holding one is dropped. A completion still present then was not called and is queued.
  struct State {
    explicit State(std::function<void()> c) : completion(std::move(c)) {}
    ~State() {
      if (completion) nova::DispatchQueue::main()->async(std::move(completion));
    }
    void run() {
      // The completion is taken out before it is called, so a second call, even from inside the
      // completion, and the destructor both find nothing left to run.
      if (auto c = std::exchange(completion, nullptr)) c();
    }
    std::function<void()> completion;
  };
  std::shared_ptr<State> state_;
};

// The editor views of every composer (and of the signature editor) share one ephemeral session
// and one web process, apart from the viewer's. Made once and kept to the end.
const std::shared_ptr<nova::web::WebViewGroup>& editor_view_group() {
  // The pointer is allocated and not deleted, so no destructor for the group runs while the
  // program's statics are torn down at exit.
  static const auto* group = new std::shared_ptr<nova::web::WebViewGroup>(nova::web::WebViewGroup::make_ephemeral());
  return *group;
}

}  // namespace

// Null preferences fall back to the shared ones, so preferences_ can be used without a check.
// Preferences passed in are not owned and must outlive the controller.
VLMComposerEditorWebViewController::VLMComposerEditorWebViewController(VLMPreferenceData* preferences)
    : preferences_(preferences ? preferences : &VLMPreferenceData::shared()) {}

VLMComposerEditorWebViewController::~VLMComposerEditorWebViewController() = default;

std::shared_ptr<VLMComposerEditorWebViewController> VLMComposerEditorWebViewController::shared_self() {
  return std::static_pointer_cast<VLMComposerEditorWebViewController>(shared_from_this());
}

// Builds the view on the first call and returns the same one afterwards. The render folders are
// registered first, so the scheme can serve them by the time a page is loaded.
VLMComposerWKWebView* VLMComposerEditorWebViewController::composer_wk_web_view() {
  if (web_view_) return web_view_.get();
  vlm_composer_editor_page::register_render_folders();
  nova::web::WebViewOptions options;
  options.group = editor_view_group();
  options.render = true;
  options.javascript_markup = false;
  options.script_world = script_world;
  options.render_policy = vlm_composer_editor_page::render_policy();
  web_view_ = std::make_unique<VLMComposerWKWebView>(options);

  // The controller owns the view and the view owns these handlers, so a strong reference here
  // would form a cycle and neither would be released.
  const std::weak_ptr<VLMComposerEditorWebViewController> self = shared_self();
  for (const char* name : {"clog", "cmsg"}) {
    web_view_->add_script_message_handler(name, [self, name = std::string(name)](const std::string& body) {
      if (auto strong = self.lock()) strong->receive_script_message(name, body);
    });
  }
  if (const std::string& script = vlm_composer_editor_page::page_script(); !script.empty()) {
    web_view_->add_user_script(script, nova::web::WebView::ScriptTime::document_end);
  }
  web_view_->set_navigation_policy([self](const nova::web::NavigationRequest& request) {
    auto strong = self.lock();
    // Without a controller nobody can judge the request, so it is cancelled.
    return strong ? strong->decide_policy(request) : nova::web::NavigationDecision::cancel;
  });
  web_view_->composer_wk_delegate = self;
  web_view_->set_background(1, 1, 1, 1);
  return web_view_.get();
}

const std::shared_ptr<VLMComposerMacEditorJavascriptManager>& VLMComposerEditorWebViewController::editor_javascript() {
  if (!editor_javascript_) {
    editor_javascript_ = std::make_shared<VLMComposerMacEditorJavascriptManager>();
    editor_javascript_->composer_js_editor_delegatex = shared_self();
  }
  return editor_javascript_;
}

void VLMComposerEditorWebViewController::setup_view() {
  auto* root = dynamic_cast<VLMControllerView*>(&view());
  if (!root) return;
  Gtk::Widget& web = composer_wk_web_view()->widget();
  root->add_subview(web);
  fill_superview(web);
}

void VLMComposerEditorWebViewController::apply_appearance() {
  if (!web_view_) return;
  // No message counts as no signature, which also takes away a border left from an earlier
  // message.
  const bool signature = composer_message() && composer_message()->is_signature_editor();
  vlm_composer_editor_page::show_border(web_view_->widget(), signature);
}

void VLMComposerEditorWebViewController::load_composer_html(std::shared_ptr<VLMComposerMessageProtocol> message) {
  set_composer_message(message);
  // Cleared before anything is loaded, so that a sync_html during the load does not read the old
  // page into the new message. composer_loaded sets it again.
  page_ready_ = false;
  VLMComposerWKWebView* view = composer_wk_web_view();
  apply_appearance();
  if (!message) return;
  // Only the value 1 allows remote images; a missing preference counts as 0 and keeps them off.
  const bool remote = preferences_->get_integer(vlm_pref::auto_load_remote_images).value_or(0) == 1;
  std::string url;
  try {
    const std::filesystem::path page = VLMComposerProxyMessageUtility::write_render_html(
        *message, [remote](std::string html) { return vlm_composer_editor_page::with_image_sources(std::move(html), remote); });
    auto served = nova::web::RenderFolders::shared().url_for(page);
    // A page that no registered folder covers has no URL to load; throwing sends it down the same
    // path as a failed write, ending in show_page_error.
    if (!served) throw std::runtime_error("outside the render folders " + page.string());
    url = *served;
  } catch (const std::exception& error) {
    show_page_error(std::string("cannot load html ") + error.what());
    return;
  }
  // The rules are replaced only when the setting differs from the one last applied, and before
  // load_uri, so the new page's first requests already fall under them.
  if (remote_rules_ != remote) {
    view->set_load_rules(vlm_composer_editor_page::load_rules(remote));
    remote_rules_ = remote;
  }
  // Both fields are set before the load starts, because decide_policy compares the request with
  // them.
  page_url_ = url;
  own_load_pending_ = true;
  view->load_uri(url);
}

// The text is escaped because it may hold file names or messages with markup characters, which
// would otherwise be read as HTML.
void VLMComposerEditorWebViewController::show_page_error(const std::string& text) {
  log_error(text);
  page_url_ = "about:blank";
  own_load_pending_ = true;
  composer_wk_web_view()->load_html(nova::html::escape_html(text), "");
}

nova::web::NavigationDecision VLMComposerEditorWebViewController::decide_policy(
    const nova::web::NavigationRequest& request) {
  using nova::web::NavigationDecision;
  if (!request.url) return NavigationDecision::allow;
  const std::string& url = *request.url;
  // The load asked for, once: the page loading itself again (a refresh) would drop what was
  // written since.
  if (url == page_url_ && own_load_pending_ && !request.main_frame) {
    own_load_pending_ = false;
    return NavigationDecision::allow;
  }
  // What gets this far is cancelled in every case, so following a link cannot replace the text
  // being written. A link the user activated is opened outside the editor first, if it is http,
  // https or mailto: a clicked mailto link opens, the same address requested by a script does not.
  // Redirects are left out because they are not the address the user chose.
  const std::string scheme = lower_scheme(url);
  const bool clicked = request.type == nova::web::NavigationRequest::Type::link_clicked || request.user_gesture;
  if (clicked && !request.redirect && (scheme == "http" || scheme == "https" || scheme == "mailto")) {
    VLMPresenterUtility::open_link(url);
  }
  return NavigationDecision::cancel;
}

void VLMComposerEditorWebViewController::receive_script_message(const std::string& handler, const std::string& body) {
  if (handler != "clog" && handler != "cmsg") return;
  // With exceptions turned off, a malformed body gives a discarded value, which is not an object
  // and so ends in the same log lines as a wrong type.
  const nlohmann::json message = nlohmann::json::parse(body, nullptr, false);
  if (handler == "clog") {
    if (!message.is_object()) {
      log_error("CWK log not a dict");
      return;
    }
    // Strings are logged without JSON quotes and other values as their JSON text. One message may
    // carry both "err" and "log", and then both are written.
    const auto text_of = [](const nlohmann::json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); };
    if (auto err = message.find("err"); err != message.end()) log_error("CWK err " + text_of(*err));
    if (auto log = message.find("log"); log != message.end()) log_verbose("CWK log " + text_of(*log));
    return;
  }
  if (!message.is_object()) {
    log_error("CWK msg not a dict");
    return;
  }
  handle_composer_message(message);
}

// One message leads to at most one action, in this order: height, selection, ready. A message with
// both a height and a selection only reads the HTML back, and a selection that is not an object
// falls through to the ready check.
void VLMComposerEditorWebViewController::handle_composer_message(const nlohmann::json& message) {
  if (message.contains("composer_height_changed")) {
    const std::weak_ptr<VLMComposerEditorWebViewController> self = shared_self();
    // A height change is taken as a sign of editing. The message does not bring the text along, so
    // it is fetched from the page, and the answer arrives later.
    editor_javascript()->evaluate_javascript("vlm_html()", [self](const std::string& result) {
      if (auto strong = self.lock()) strong->apply_page_html(result);
    });
    return;
  }
  if (auto selection = message.find("composer_selection_changed");
      selection != message.end() && selection->is_object()) {
    if (auto pane = compose_editor_web_delegatex.lock()) pane->selection_changed(*selection);
    return;
  }
  if (message.contains("composer_doc_ready")) composer_loaded();
}

// The result is JSON, so the page's text comes as a quoted string. Anything else, such as null or
// broken JSON, leaves the message as it was instead of emptying it. Equal HTML returns early, so a
// height change without a change of text does not mark the message modified.
void VLMComposerEditorWebViewController::apply_page_html(const std::string& result) {
  const auto& message = composer_message();
  if (!message) return;
  const nlohmann::json value = nlohmann::json::parse(result, nullptr, false);
  if (!value.is_string()) return;
  std::string html = value.get<std::string>();
  if (html == message->html()) return;
  message->set_html(std::move(html));
  message->mark_modified();
}

nlohmann::json VLMComposerEditorWebViewController::editor_settings() const {
  nlohmann::json settings = nlohmann::json::object();
  const auto& message = composer_message();
  // Uses the same test as composer_loaded, so the page's caret and the widget's keyboard focus
  // agree on whether the body starts with the focus.
  settings["focus"] = message && vlm_composer_starts_in_body(message->type()) ? 1 : 0;
  // Font and size are left out when the preference has no text, so the page can tell an unset
  // value from a chosen one.
  if (auto font = preferences_->get_text(vlm_pref::composer_font_name)) settings["font"] = *font;
  if (auto size = preferences_->get_text(vlm_pref::composer_font_size)) settings["size"] = *size;
  return settings;
}

// The steps are chained through callbacks: initialize the editor, move the keyboard focus if the
// body starts with it, then read the HTML back. An initialization error is logged and ends the
// chain.
void VLMComposerEditorWebViewController::composer_loaded() {
  log_verbose("WK composer_loaded");
  page_ready_ = true;
  const std::weak_ptr<VLMComposerEditorWebViewController> self = shared_self();
  editor_javascript()->initialize_editor(editor_settings(), [self](std::optional<std::string> error) {
    auto strong = self.lock();
    if (!strong) return;
    if (error) {
      log_error("initialize_composer " + *error);
      return;
    }
    // The page has put its caret at the top of the body; the keys must come to the page too.
    const auto& message = strong->composer_message();
    if (message && vlm_composer_starts_in_body(message->type())) strong->make_web_view_first_responder();
    strong->editor_javascript()->evaluate_javascript("vlm_html()", [self](const std::string& result) {
      auto again = self.lock();
      if (!again || !again->composer_message()) return;
      const nlohmann::json value = nlohmann::json::parse(result, nullptr, false);
      // The page may write the same content differently from the HTML it was given. Storing its
      // form here, without mark_modified, gives apply_page_html a matching text to compare with,
      // so that later reads do not take that difference for an edit.
      if (value.is_string()) again->composer_message()->set_html(value.get<std::string>());
    });
  });
}

void VLMComposerEditorWebViewController::run_editor_command(
    editor_command command, nlohmann::json arguments, VLMComposerMacEditorJavascriptManager::CommandCompletion completion) {
  // Choosing a style also stores it as the preference that editor_settings reads for the next
  // page. A size is kept as an integer or a string, as it came; 12.5 is neither, so it is not
  // stored but still goes to the page. The arguments are read before the move below.
  if (command == editor_command::style_with_css && arguments.is_object()) {
    if (auto font = arguments.find("font"); font != arguments.end() && font->is_string()) {
      preferences_->set_value(vlm_pref::composer_font_name, font->get<std::string>());
    }
    if (auto size = arguments.find("size"); size != arguments.end()) {
      if (size->is_number_integer()) {
        preferences_->set_value(vlm_pref::composer_font_size, size->get<int64_t>());
      } else if (size->is_string()) {
        preferences_->set_value(vlm_pref::composer_font_size, size->get<std::string>());
      }
    }
  }
  editor_javascript()->run_command(command, std::move(arguments), std::move(completion));
}

void VLMComposerEditorWebViewController::sync_html(std::function<void()> completion) {
  Once done(std::move(completion));
  if (!page_ready_ || !web_view_) {
    // With no page ready there is nothing to read. The completion is queued, so it runs after this
    // call has returned.
    nova::DispatchQueue::main()->async([done] { done(); });
    return;
  }
  const std::weak_ptr<VLMComposerEditorWebViewController> self = shared_self();
  // The completion runs after an error too, and also when the controller has gone, in which case
  // only the storing is skipped. If the view drops this callback unanswered, the last copy of done
  // goes with it and the completion is queued.
  web_view_->evaluate_javascript("vlm_html()", [self, done](std::optional<std::string> json, std::optional<std::string> error) {
    if (error) log_error("evaluateJavaScript vlm_html() error " + *error);
    if (auto strong = self.lock(); strong && json) strong->apply_page_html(*json);
    done();
  });
}

void VLMComposerEditorWebViewController::show_error(const VLMError& error) {
  VLMErrorUtility::present_error(error, shared_from_this(), nullptr);
}

void VLMComposerEditorWebViewController::make_web_view_first_responder() {
  VLMComposerWKWebView* view = composer_wk_web_view();
  Gtk::Widget& widget = view->widget();
  auto* window = dynamic_cast<Gtk::Window*>(widget.get_root());
  // Focus is not grabbed again when the widget already has it. A widget outside a window still
  // gets the call.
  if (!window || window->get_focus() != &widget) widget.grab_focus();
}

void VLMComposerEditorWebViewController::wk_focus_changed(bool focused) {
  if (auto pane = compose_editor_web_delegatex.lock()) pane->editor_focus_changed(focused);
}

void VLMComposerEditorWebViewController::wk_run_command(editor_command command) {
  editor_javascript()->run_command(command, nlohmann::json::object());
}

std::optional<std::filesystem::path> VLMComposerEditorWebViewController::wk_add_internal_attachment(
    const std::filesystem::path& file) {
  // When the pane has gone there is no place to store the file, and none is returned.
  auto pane = compose_editor_web_delegatex.lock();
  return pane ? pane->add_internal_attachment(file) : std::nullopt;
}

void VLMComposerEditorWebViewController::wk_add_external_attachment(const std::filesystem::path& file) {
  if (auto pane = compose_editor_web_delegatex.lock()) pane->add_external_attachment(file);
}

void VLMComposerEditorWebViewController::wk_insert_html(const std::string& html) {
  const std::weak_ptr<VLMComposerEditorWebViewController> self = shared_self();
  // The insertion waits for the answer to vlm_focus(), so the page has its focus back before the
  // HTML goes in. The HTML is captured by value because the caller's string may be gone by then.
  editor_javascript()->evaluate_javascript("vlm_focus()", [self, html](const std::string&) {
    if (auto strong = self.lock()) strong->editor_javascript()->insert_html(html);
  });
}

std::optional<std::string> VLMComposerEditorWebViewController::signature_block(const VLMShadowRef<VLMAccount>& account,
                                                                               const VLMComposerMessageProtocol& message,
                                                                               const std::filesystem::path& folder) {
  const std::shared_ptr<nova::data::Stack> stack = nova::data::Stack::default_stack();
  if (!stack) return std::nullopt;
  // The account, its signature and the pictures are read inside one transaction, and only the
  // finished HTML leaves it. No account gives none, which change_signature logs as missing.
  return stack->perform_read([&](nova::data::Transaction& t) -> std::optional<std::string> {
    const VLMAccount sender = account.in(t);
    if (!sender) return std::nullopt;
    VLMComposerContentBag bag = VLMComposerContentBag::init(sender);
    bag.composer_typex = message.type();
    bag.composer_stylex = message.style();
    std::string html = VLMDraftSignatureUtility::wrap_signature(bag);
    // Pictures are linked to the message's folder only when the account uses a signature and has
    // one; otherwise the wrapped HTML is returned as it is.
    if (sender.useSignature() > 0 && bag.signature) {
      std::vector<VLMAttachment> pictures;
      for (const VLMSignatureAttachment& picture : bag.signature.signature_attachments()) pictures.push_back(picture);
      html = VLMHtmlRenderUtility::link_internal_attachments(html, folder.string(), pictures, false, true);
    }
    return html;
  });
}

void VLMComposerEditorWebViewController::change_signature(
    VLMShadowRef<VLMAccount> account, std::function<void(const std::optional<VLMError>& error)> completion) {
  const auto& message = composer_message();
  if (!message || !message->composer_folder()) return;
  std::optional<std::string> html;
  try {
    // The block is built before the page is touched, so an exception or a missing account leaves
    // the editor's text unchanged.
    html = signature_block(account, *message, *message->composer_folder());
  } catch (const std::exception& error) {
    log_error(std::string("change_signature ") + error.what());
    return;
  }
  if (!html) {
    log_error("change_signature missing account");
    return;
  }
  const std::weak_ptr<VLMComposerEditorWebViewController> self = shared_self();
  editor_javascript()->evaluate_javascript("vlm_focus()", [self, html = std::move(*html),
                                                           completion = std::move(completion)](const std::string&) {
    auto strong = self.lock();
    if (!strong) return;
    // Replacing the signature follows the answer to vlm_focus(), and the completion follows the
    // page's answer to the replacement, with no error to report.
    strong->editor_javascript()->change_signature(html, [completion](const std::string&) {
      if (completion) completion(std::nullopt);
    });
  });
}
