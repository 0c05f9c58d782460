/*
 * Wraps a WebKitGTK view and puts its page loads behind optional load rules and a navigation
 * policy. Loads of an address or of HTML go through Impl::request_load, which starts them, parks
 * the newest while rules compile, or reports a failure when compiling failed; WebKit's signals
 * then reach static handlers in Impl that decide navigations, run the time limit and pass events
 * on. LoadRules become JSON for WebKit's content filters, are compiled asynchronously and are
 * swapped in by rules_compiled. Callbacks can come back after the view has gone, so they test a
 * weak token or a cancelled call before touching it.
 */
#include "Platform/Web/WebView.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/System/PrivateFolder.h"
#include "Platform/Web/PageCall.h"
#include "Platform/Web/RenderScheme.h"
#include "Platform/Web/WebViewFocus.h"
#include "Platform/Web/WebViewGroup.h"

#include <nlohmann/json.hpp>

#include <gtkmm/widget.h>
#include <webkit/webkit.h>

#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string_view>
#include <variant>

namespace nova::web {

namespace {

// Where WebKit keeps the compiled load rules: in the private temporary folder. Without a private
// runtime folder that one is made with a fresh name, once for the process.
std::filesystem::path rules_folder() {
  std::filesystem::path named = nova::private_temp_folder_path();
  if (named.empty()) {
    static std::mutex mutex;
    static std::filesystem::path made;
    std::lock_guard lock(mutex);
    // The folder is looked for again on each call: if it was removed since, a fresh one takes its
    // place.
    if (made.empty() || !std::filesystem::is_directory(made)) made = nova::make_private_temp_folder({});
    named = made;
  } else {
    nova::make_private_temp_folder(named);
  }
  return named / "web-rules";
}

NavigationRequest::Type request_type(WebKitNavigationType type) {
  switch (type) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED: return NavigationRequest::Type::link_clicked;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED: return NavigationRequest::Type::form_submitted;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD: return NavigationRequest::Type::back_forward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD: return NavigationRequest::Type::reload;
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED: return NavigationRequest::Type::form_resubmitted;
    case WEBKIT_NAVIGATION_TYPE_OTHER: break;
  }
  return NavigationRequest::Type::other;
}

std::string text_or_empty(const char* text) { return text ? text : ""; }

// WebKit's policy error for a load its content rules blocked (it has no public name).
constexpr int kBlockedByContentRules = 104;

// Compares characters exactly, case included: "cid:" matches "cid:1" but not "CID:1". Empty
// prefixes are skipped because they would match each URL, and an empty list matches none.
bool begins_with_any(const std::string& url, const std::vector<std::string>& prefixes) {
  for (const auto& prefix : prefixes) {
    if (!prefix.empty() && url.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

// A URL prefix as a pattern of WebKit's content rules, inside a JSON string.
std::string prefix_pattern(const std::string& prefix) {
  // The anchor keeps the prefix from matching in the middle of a URL. The text is escaped twice,
  // for the pattern and for JSON: the prefix a.b becomes ^a\\.b here, which a JSON parser reads as
  // ^a\.b, so the dot stands for itself only.
  std::string pattern = "^";
  for (char c : prefix) {
    switch (c) {
      case '.': case '*': case '+': case '?': case '^': case '$': case '[': case ']':
      case '(': case ')': case '{': case '}': case '|':
        pattern += "\\\\";  // a backslash for the pattern, escaped for JSON
        pattern += c;
        break;
      // One literal backslash takes two in the pattern, and each of those is doubled again for
      // JSON: four in all.
      case '\\': pattern += "\\\\\\\\"; break;
      case '"': pattern += "\\\""; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) break;  // no control characters in a URL
        pattern += c;
    }
  }
  return pattern;
}

}  // namespace

// Decides from the held and main_frame lists alone, so that on_load_failed can tell a load the
// rules stopped from other failures. Held prefixes win over main_frame ones. With main_frame
// holding just "nova-render:", an "https:" URL gives true, while "about:blank" gives false because
// its scheme is not among the three below.
bool LoadRules::stops_main_frame(const std::string& url) const {
  if (begins_with_any(url, held)) return true;
  if (main_frame.empty() || begins_with_any(url, main_frame)) return false;
  for (const char* scheme : {"http:", "https:", "blob:"}) {
    if (url.compare(0, std::char_traits<char>::length(scheme), scheme) == 0) return true;
  }
  return false;
}

// WebKit goes through the rules in order, and "ignore-previous-rules" lifts the blocks that
// matched before it. So each allow list is written as a block of everything followed by its
// exceptions, and the order of the sections matters. With main_frame {"a:"} and held {"b:"} the
// result is: block .* for main documents, ignore that for ^a:, block ^b: for everything. An
// exception from main_frame also lifts the block that the only list put on that main document.
std::string LoadRules::content_rules() const {
  // Both conditions are needed: the resource type by itself would also cover documents in
  // subframes, the load context by itself each resource of the top page.
  static constexpr std::string_view kMainDocument = R"("resource-type":["document"],"load-context":["top-frame"])";
  static constexpr std::string_view kImages = R"("resource-type":["image"])";
  std::string json = "[";
  // The pattern is inserted as it is, so it must already be escaped for JSON, as prefix_pattern
  // returns it.
  auto add = [&](std::string_view pattern, bool main_document, std::string_view action, bool images = false) {
    // The text is longer than the opening bracket once a rule has been written, so the first rule
    // gets no comma before it.
    if (json.size() > 1) json += ',';
    json += R"({"trigger":{"url-filter":")";
    json += pattern;
    json += '"';
    if (main_document) {
      json += ',';
      json += kMainDocument;
    }
    if (images) {
      json += ',';
      json += kImages;
    }
    json += R"(},"action":{"type":")";
    json += action;
    json += R"("}})";
  };
  // A list that is set but has no entries still blocks everything; one that is not set adds no
  // rule.
  if (only) {
    add(".*", false, "block");
    for (const auto& pass : *only) add(prefix_pattern(pass.prefix), false, "ignore-previous-rules", pass.images_only);
  }
  // An empty list leaves main documents unrestricted, in step with the early return in
  // stops_main_frame.
  if (!main_frame.empty()) {
    add(".*", true, "block");
    for (const auto& prefix : main_frame) add(prefix_pattern(prefix), true, "ignore-previous-rules");
  }
  // Last, so that nothing above lets them through.
  for (const auto& prefix : held) add(prefix_pattern(prefix), false, "block");
  json += ']';
  return json;
}

// The state of one view, together with the static functions WebKit calls with this object as their
// data. Signal connections, the time limit and running compilations hold plain pointers to it, so
// it must keep its address while the view lives.
struct WebView::Impl {
  WebViewOptions options;
  WebKitWebView* view = nullptr;
  WebKitUserContentManager* content = nullptr;
  WebKitUserContentFilter* filter = nullptr;  // the load rules in force
  Gtk::Widget* widget = nullptr;
  std::function<void(WebKitContextMenu*)> context_menu_filter;
  GCancellable* cancellable = nullptr;
  // Each signal connection points at its handler in this map. A std::map keeps its elements in
  // place when other names come and go, so those pointers stay valid; a container that moves its
  // elements would break them.
  std::map<std::string, MessageHandler> handlers;
  std::map<std::string, gulong> handler_ids;
  NavigationPolicy policy;
  std::function<void(LoadEvent)> load_watch;  // a subclass's own account of the loads
  std::function<void(LoadEvent)> load_changed;
  std::function<void(const std::string&, const std::string&)> load_failed;
  // The running load's limit: a wake-up on the current clock that stops the load from the main
  // queue. The token tells a wake-up already on its way to the main queue that it was withdrawn
  // (or that the view is gone) by the time it runs.
  std::shared_ptr<nova::ScheduledWork> load_timeout;
  std::shared_ptr<int> load_timeout_token;
  // The limit of the load asked for last; counted from the moment that load starts.
  std::optional<std::chrono::milliseconds> pending_timeout;

  // The load rules and their state; a load asked for while they are compiled waits here.
  enum class RulesState { none, compiling, ready, failed };
  LoadRules rules;
  RulesState rules_state = RulesState::none;
  // Goes up with each set_load_rules; a compilation that returns with an older number is ignored.
  unsigned rules_generation = 0;
  std::string rules_failure;
  struct UriLoad {
    std::string uri;
    std::optional<std::chrono::milliseconds> timeout;
  };
  struct HtmlLoad {
    std::string html;
    std::string base_uri;
  };
  std::optional<std::variant<UriLoad, HtmlLoad>> waiting_load;
  // The navigation the policy cancelled last (its failure is no stop of the rules).
  std::string last_cancelled;
  // The held URL a server redirect went to last, since the main frame's load began: when the
  // rules stop the main frame's redirect, WebKit may report the URL that was redirected.
  std::optional<std::string> held_redirect;
  // Gone with the view: what finishes after that finds it expired.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);

  // The limit is only noted here, before WebKit is asked to load, so that the load's started event
  // finds it and arms it in start_timeout.
  void start_load(const UriLoad& load) {
    clear_timeout();
    pending_timeout = load.timeout;
    webkit_web_view_load_uri(view, load.uri.c_str());
  }
  void start_load(const HtmlLoad& load) {
    clear_timeout();
    // HTML loads have no limit; one left over from an earlier load would otherwise be armed when
    // this one starts.
    pending_timeout.reset();
    // For a null base address WebKit uses about:blank.
    webkit_web_view_load_html(view, load.html.c_str(), load.base_uri.empty() ? nullptr : load.base_uri.c_str());
  }
  // In the states none and ready the load starts at once. While rules compile, a second request
  // overwrites the first, so only the newest is loaded. After a failed compilation nothing is
  // loaded, and load_failed is called from within this call with the load's address, or for HTML
  // its base address.
  void request_load(std::variant<UriLoad, HtmlLoad> load) {
    if (rules_state == RulesState::compiling) {
      waiting_load = std::move(load);
    } else if (rules_state == RulesState::failed) {
      const std::string uri = std::holds_alternative<UriLoad>(load) ? std::get<UriLoad>(load).uri
                                                                   : std::get<HtmlLoad>(load).base_uri;
      if (load_failed) load_failed(uri, "the view's load rules could not be set up: " + rules_failure);
    } else {
      std::visit([this](const auto& l) { start_load(l); }, load);
    }
  }
  // What a running compilation carries to rules_saved, which deletes it and releases the store.
  // The impl pointer may be used only after alive was found not to have expired.
  struct RulesCompilation {
    std::weak_ptr<bool> alive;
    Impl* impl = nullptr;
    unsigned generation = 0;
    WebKitUserContentFilterStore* store = nullptr;
  };
  static void rules_saved(GObject* object, GAsyncResult* result, gpointer data) {
    std::unique_ptr<RulesCompilation> compilation(static_cast<RulesCompilation*>(data));
    GError* error = nullptr;
    WebKitUserContentFilter* filter =
        webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(object), result, &error);
    const std::string failure = error ? error->message : "";
    if (error) g_error_free(error);
    // The order matters: impl may already be deleted, so alive is tested before the generation is
    // read through it. A result of an older generation must not change the state, since a later
    // set_load_rules has taken over.
    if (!compilation->alive.expired() && compilation->impl->rules_generation == compilation->generation) {
      compilation->impl->rules_compiled(filter, failure);
    }
    // rules_compiled takes its own reference, so the one from the finish call is released here
    // whether or not the filter was put in force.
    if (filter) webkit_user_content_filter_unref(filter);
    g_object_unref(compilation->store);
  }

  // WebKit takes a null name for the page's default script world. User scripts, message handlers
  // and evaluated scripts all take their world from here, so they meet in the same one.
  const char* world() const { return options.script_world.empty() ? nullptr : options.script_world.c_str(); }

  // The new rules go in before the old ones go out: while both are in place, a load either
  // blocks is blocked. WebKit keys filters by identifier, so the same rules again replace
  // themselves in place.
  void rules_compiled(WebKitUserContentFilter* compiled, const std::string& failure) {
    if (compiled) {
      webkit_user_content_manager_add_filter(content, compiled);
      // With equal identifiers, the add above has already replaced the old filter. drop_filter
      // would then remove the new one, so only the old reference is released, and clearing the
      // member makes the drop_filter below do nothing.
      if (filter && std::string_view(webkit_user_content_filter_get_identifier(filter)) ==
                        webkit_user_content_filter_get_identifier(compiled)) {
        webkit_user_content_filter_unref(filter);
        filter = nullptr;
      }
      drop_filter();
      filter = webkit_user_content_filter_ref(compiled);
      rules_state = RulesState::ready;
    } else {
      drop_filter();
      // No filter stays behind after a failure; the failed state itself holds pages back, as
      // request_load reports rules_failure and on_decide_policy ignores navigations.
      webkit_user_content_manager_remove_all_filters(content);
      rules_state = RulesState::failed;
      rules_failure = failure;
    }
    // Runs after the state was set, since request_load reads it: the parked load starts when the
    // rules are ready and goes to load_failed when they are not. The slot is emptied first, so a
    // request made from within that call is not mixed up with this one.
    if (auto waiting = std::exchange(waiting_load, std::nullopt)) request_load(std::move(*waiting));
  }

  void drop_filter() {
    if (!filter) return;
    webkit_user_content_manager_remove_filter(content, filter);
    webkit_user_content_filter_unref(filter);
    filter = nullptr;
  }

  static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, WebKitHitTestResult*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (self->context_menu_filter) self->context_menu_filter(menu);
    // FALSE lets WebKit show the menu as the filter left it; TRUE would keep it from appearing.
    return FALSE;
  }

  // Leaves pending_timeout alone, because start_timeout calls this first and reads the limit
  // afterwards.
  void clear_timeout() {
    if (load_timeout) load_timeout->cancel();
    load_timeout.reset();
    load_timeout_token.reset();
  }

  // Called on the load's started event, so the time a load spent parked behind a compilation does
  // not count against its limit.
  void start_timeout() {
    clear_timeout();
    if (!pending_timeout) return;
    load_timeout_token = std::make_shared<int>(0);
    // The closure holds the token weakly; a shared copy would keep it alive, and a withdrawn
    // wake-up would still stop the load.
    std::weak_ptr<int> token = load_timeout_token;
    load_timeout = nova::DispatchQueue::main()->after(*pending_timeout, [this, token] {
      if (token.expired()) return;
      // All traces of the limit go before the stop, so whatever signal the stop brings finds none
      // in place.
      load_timeout.reset();
      load_timeout_token.reset();
      pending_timeout.reset();
      webkit_web_view_stop_loading(view);
    });
  }

  // TRUE tells WebKit that the decision was made here, FALSE leaves it to WebKit's default.
  // Response decisions are passed over first, since they are not navigation decisions and the cast
  // below would not hold for them.
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    NavigationRequest request;
    if (WebKitURIRequest* uri_request = webkit_navigation_action_get_request(action)) {
      // A missing or empty address leaves request.url unset instead of holding an empty text.
      if (const char* uri = webkit_uri_request_get_uri(uri_request); uri && *uri) request.url = uri;
    }
    request.type = request_type(webkit_navigation_action_get_navigation_type(action));
    request.redirect = webkit_navigation_action_is_redirect(action);
    request.user_gesture = webkit_navigation_action_is_user_gesture(action);
    request.new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
    if (self->rules_state == RulesState::compiling || self->rules_state == RulesState::failed) {
      webkit_policy_decision_ignore(decision);  // rules asked for but not in force
      return TRUE;
    }
    // The policy is not asked here. It hears of such a navigation from on_load_failed, with
    // main_frame set, once the rules have stopped it.
    if (!request.new_window && request.url && begins_with_any(*request.url, self->rules.held)) {
      // The rules stop it in whichever frame it is, and a main-frame one comes back through
      // load-failed.
      if (request.redirect) self->held_redirect = request.url;
      webkit_policy_decision_use(decision);
      return TRUE;
    }
    if (!self->policy) return FALSE;
    if (self->policy(request) == NavigationDecision::cancel) {
      // Lets on_load_failed recognise the failure that follows from ignoring the decision, so that
      // it does not take it for a stop by the rules.
      self->last_cancelled = request.url.value_or("");
      webkit_policy_decision_ignore(decision);
    } else {
      webkit_policy_decision_use(decision);
    }
    return TRUE;
  }

  // The limit's state is brought up to date before the callbacks run. A callback that asks for
  // another load on the finished event sets a new pending limit, and clearing it afterwards would
  // lose that limit.
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    LoadEvent mapped = LoadEvent::started;
    switch (event) {
      case WEBKIT_LOAD_STARTED:
        mapped = LoadEvent::started;
        self->held_redirect.reset();
        self->start_timeout();
        break;
      case WEBKIT_LOAD_REDIRECTED: mapped = LoadEvent::redirected; break;
      case WEBKIT_LOAD_COMMITTED: mapped = LoadEvent::committed; break;
      case WEBKIT_LOAD_FINISHED:
        mapped = LoadEvent::finished;
        self->clear_timeout();
        self->pending_timeout.reset();
        break;
    }
    if (self->load_watch) self->load_watch(mapped);
    if (self->load_changed) self->load_changed(mapped);
  }

  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    self->clear_timeout();
    self->pending_timeout.reset();
    const std::string failed = text_or_empty(uri);
    // This note and the one below are emptied whatever the outcome, so each explains one failure
    // at most.
    const auto held_redirect = std::exchange(self->held_redirect, std::nullopt);
    const bool cancelled = failed == std::exchange(self->last_cancelled, std::string());
    std::optional<std::string> stopped;
    // A stop by the rules needs rules in force, an error from WebKit's policy domain, and an
    // address other than the one the policy has just cancelled; other failures go on to
    // load_failed.
    if (self->rules_state == RulesState::ready && error && error->domain == WEBKIT_POLICY_ERROR && !cancelled) {
      if (self->rules.stops_main_frame(failed)) {
        stopped = failed;
      } else if (error->code == kBlockedByContentRules && held_redirect) {
        // For a page at A that was redirected to a held H, WebKit may report A, which
        // stops_main_frame need not recognise. The error code together with the noted redirect
        // shows that it was H that was stopped.
        stopped = held_redirect;
      }
    }
    if (stopped) {
      // Stopped by the rules before it was requested: the main frame's navigation, for the
      // policy to know of. The page shown before stays (no error page).
      if (self->policy) {
        NavigationRequest request;
        request.url = *stopped;
        request.main_frame = true;
        // The answer is not used: the load has already ended, so nothing is left to allow or
        // cancel.
        self->policy(request);
      }
      return TRUE;
    }
    if (self->load_failed) self->load_failed(failed, error ? error->message : "");
    // FALSE lets WebKit go on to show its own error page.
    return FALSE;
  }
};

namespace {

// Each handler name has its own connection, whose data is that name's handler.
void deliver_message(WebKitUserContentManager*, JSCValue* value, gpointer data) {
  auto* handler = static_cast<WebView::MessageHandler*>(data);
  char* json = value ? jsc_value_to_json(value, 0) : nullptr;
  // Without a value, or without JSON for it, the handler gets the text "null", which still parses
  // as JSON.
  const std::string text = json ? json : "null";
  g_free(json);
  if (*handler) (*handler)(text);
}

// Carries the completion through WebKit's C callback. evaluate_javascript allocates it and
// script_finished deletes it, on the cancelled path too.
struct ScriptCall {
  WebView::ScriptCompletion completion;
};

void script_finished(GObject* object, GAsyncResult* result, gpointer data) {
  std::unique_ptr<ScriptCall> call(static_cast<ScriptCall*>(data));
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(object), result, &error);
  // The completion is dropped without being called here, so a caller must not count on hearing
  // back once the view is destroyed.
  if (error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    g_error_free(error);
    return;  // the view is gone: nobody waits any more
  }
  std::optional<std::string> json;
  std::optional<std::string> failure;
  if (error) {
    failure = error->message;
    g_error_free(error);
  } else {
    char* text = value ? jsc_value_to_json(value, 0) : nullptr;
    json = text ? text : "null";
    g_free(text);
  }
  if (value) g_object_unref(value);
  // Exactly one of the two is set: the failure after an error, otherwise the JSON.
  if (call->completion) call->completion(std::move(json), std::move(failure));
}

}  // namespace

// WebKit takes the content manager, the related view and the network session only at construction,
// so each branch below passes them to a single g_object_new. A group comes before ephemeral, which
// is not looked at when both are given.
WebView::WebView(WebViewOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = options;
  impl_->cancellable = g_cancellable_new();
  impl_->content = webkit_user_content_manager_new();

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_javascript(settings, options.javascript);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  // Switched off, WebKit strips scripts from the page's markup while parsing, but evaluated
  // scripts can still run as long as JavaScript itself is enabled.
  webkit_settings_set_enable_javascript_markup(settings, options.javascript_markup);

  if (options.group) {
    // A related view shares the web process and the network session of the view it is related to.
    if (WebKitWebView* related = options.group->living_view()) {
      impl_->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", impl_->content,
                                                 "settings", settings, "related-view", related, nullptr));
    } else {
      // Without a living view to relate to, the group's session has to be passed explicitly, so
      // that this view still uses it.
      impl_->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", impl_->content,
                                                 "settings", settings, "network-session",
                                                 options.group->network_session(), nullptr));
    }
  } else if (options.ephemeral) {
    WebKitNetworkSession* session = webkit_network_session_new_ephemeral();
    impl_->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", impl_->content,
                                               "settings", settings, "network-session", session, nullptr));
    g_object_unref(session);
  } else {
    // With neither option, the view uses WebKit's default network session.
    impl_->view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", impl_->content, "settings", settings, nullptr));
  }
  g_object_unref(settings);
  // A new widget starts with a floating reference. Sinking it gives this object a reference of its
  // own, so the view survives being taken out of a parent until the destructor lets go.
  g_object_ref_sink(impl_->view);
  if (options.group) options.group->join(impl_->view);
  impl_->widget = Glib::wrap(GTK_WIDGET(impl_->view));

  // Done before a load can be asked for, so the view's first request already finds its entry.
  if (options.render) allow_render_view(impl_->view, options.render_policy);
  keep_focus_moving(impl_->view);

  // The data is the Impl, not the WebView; the destructor disconnects these signals by that same
  // pointer.
  g_signal_connect(impl_->view, "decide-policy", G_CALLBACK(&Impl::on_decide_policy), impl_.get());
  g_signal_connect(impl_->view, "load-changed", G_CALLBACK(&Impl::on_load_changed), impl_.get());
  g_signal_connect(impl_->view, "load-failed", G_CALLBACK(&Impl::on_load_failed), impl_.get());
  g_signal_connect(impl_->view, "context-menu", G_CALLBACK(&Impl::on_context_menu), impl_.get());
}

WebView::~WebView() {
  // The group and the scheme's table are told first, while the view they were given still exists.
  if (impl_->options.group) impl_->options.group->leave(impl_->view);
  forbid_render_view(impl_->view);
  impl_->clear_timeout();
  // Scripts still running end as cancelled. Their callback may come later, but on that path it
  // touches only its own ScriptCall.
  g_cancellable_cancel(impl_->cancellable);
  g_object_unref(impl_->cancellable);
  // A parent can keep the view, and with it the content manager, alive after this object, so
  // connections pointing into handlers must go before that map does.
  for (const auto& [name, id] : impl_->handler_ids) {
    g_signal_handler_disconnect(impl_->content, id);
    webkit_user_content_manager_unregister_script_message_handler(impl_->content, name.c_str(), impl_->world());
  }
  impl_->drop_filter();
  // Comes before stop_loading, so that signals raised by the stop do not reach an Impl about to be
  // deleted.
  g_signal_handlers_disconnect_by_data(impl_->view, impl_.get());
  webkit_web_view_stop_loading(impl_->view);
  // A parent that still holds the widget keeps it until it lets go; nothing reaches this object.
  g_object_unref(impl_->view);
  g_object_unref(impl_->content);
}

Gtk::Widget& WebView::widget() { return *impl_->widget; }
WebKitWebView* WebView::native() const { return impl_->view; }
bool WebView::is_ephemeral() const { return webkit_network_session_is_ephemeral(webkit_web_view_get_network_session(impl_->view)); }

// Puts new rules in place of the old ones. Unless they are empty, the state is compiling until
// rules_compiled runs: load requests wait and navigations are ignored, while the old filter stays
// in place.
void WebView::set_load_rules(LoadRules rules) {
  Impl& impl = *impl_;
  impl.rules = std::move(rules);
  // Counted up before the test for empty rules, so that clearing the rules also outdates a
  // compilation still running.
  const unsigned generation = ++impl.rules_generation;
  if (impl.rules.empty()) {
    impl.drop_filter();
    webkit_user_content_manager_remove_all_filters(impl.content);
    impl.rules_state = Impl::RulesState::none;
    // With no rules there is nothing to wait for, so a load parked behind the earlier compilation
    // starts now.
    if (auto waiting = std::exchange(impl.waiting_load, std::nullopt)) impl.request_load(std::move(*waiting));
    return;
  }
  impl.rules_state = Impl::RulesState::compiling;
  std::filesystem::path folder;
  try {
    folder = rules_folder();
    nova::ensure_private_folder(folder);
  } catch (const std::exception& error) {
    // A missing folder takes the same path as a failed compilation, so a waiting load is reported
    // instead of staying parked.
    impl.rules_compiled(nullptr, error.what());
    return;
  }
  const std::string json = impl.rules.content_rules();
  // Within one run, equal JSON gives an equal identifier, which is how rules_compiled notices that
  // the same rules came again. std::hash does not promise the same value in another run.
  const std::string identifier = "nova-" + std::to_string(std::hash<std::string>{}(json));
  auto* compilation = new Impl::RulesCompilation{impl.alive, &impl, generation,
                                                 webkit_user_content_filter_store_new(folder.c_str())};
  // g_bytes_new copies the text, so json may go out of scope while the store is still saving.
  GBytes* source = g_bytes_new(json.data(), json.size());
  // No cancellable is passed: the save runs to its end even if the view goes, and rules_saved
  // sorts out whether its result still counts.
  webkit_user_content_filter_store_save(compilation->store, identifier.c_str(), source, nullptr, &Impl::rules_saved,
                                        compilation);
  g_bytes_unref(source);
}

void WebView::load_uri(const std::string& uri, std::optional<std::chrono::milliseconds> timeout) {
  impl_->request_load(Impl::UriLoad{uri, timeout});
}

void WebView::load_html(const std::string& html, const std::string& base_uri) {
  impl_->request_load(Impl::HtmlLoad{html, base_uri});
}

void WebView::stop_loading() {
  impl_->clear_timeout();
  // A limit noted but not yet armed is dropped too, or the next started event would arm it.
  impl_->pending_timeout.reset();
  webkit_web_view_stop_loading(impl_->view);
}

void WebView::end_web_process() {
  impl_->clear_timeout();
  impl_->pending_timeout.reset();
  // Other views that share this web process, such as related ones of the same group, lose it as
  // well.
  webkit_web_view_terminate_web_process(impl_->view);
}

// Does not pass through request_load, so it tests the state of the rules itself. While they
// compile or after they failed, the call does nothing and is not made up for later.
void WebView::reload() {
  if (impl_->rules_state == Impl::RulesState::compiling || impl_->rules_state == Impl::RulesState::failed) return;
  webkit_web_view_reload(impl_->view);
}
std::string WebView::uri() const { return text_or_empty(webkit_web_view_get_uri(impl_->view)); }
std::string WebView::title() const { return text_or_empty(webkit_web_view_get_title(impl_->view)); }
bool WebView::is_loading() const { return webkit_web_view_is_loading(impl_->view); }

void WebView::add_script_message_handler(const std::string& name, MessageHandler handler) {
  // Drops an earlier handler of the same name; otherwise its connection's id would be overwritten
  // and it could no longer be disconnected.
  remove_script_message_handler(name);
  impl_->handlers[name] = std::move(handler);
  webkit_user_content_manager_register_script_message_handler(impl_->content, name.c_str(), impl_->world());
  // The handler name is the signal's detail, so a handler named "open" hears only messages posted
  // to "open".
  const std::string signal = "script-message-received::" + name;
  impl_->handler_ids[name] =
      g_signal_connect(impl_->content, signal.c_str(), G_CALLBACK(deliver_message), &impl_->handlers[name]);
}

void WebView::remove_script_message_handler(const std::string& name) {
  auto id = impl_->handler_ids.find(name);
  if (id == impl_->handler_ids.end()) return;
  // Disconnected before the handler is erased below, because the connection holds a pointer to it.
  g_signal_handler_disconnect(impl_->content, id->second);
  webkit_user_content_manager_unregister_script_message_handler(impl_->content, name.c_str(), impl_->world());
  impl_->handler_ids.erase(id);
  impl_->handlers.erase(name);
}

void WebView::evaluate_javascript(const std::string& script, ScriptCompletion completion) {
  auto* call = new ScriptCall{std::move(completion)};
  webkit_web_view_evaluate_javascript(impl_->view, script.c_str(), static_cast<gssize>(script.size()),
                                      impl_->world(), nullptr, impl_->cancellable, script_finished, call);
}

void WebView::js_call(const std::string& function, const std::optional<nlohmann::json>& argument,
                      ScriptCompletion completion) {
  // The script text is built at once, so the argument need not outlive this call even though the
  // script runs later from the main queue.
  std::string script = page_call_script(function, argument ? &*argument : nullptr);
  std::weak_ptr<bool> alive = impl_->alive;
  WebView* self = this;
  nova::DispatchQueue::main()->async(
      [alive = std::move(alive), self, script = std::move(script), completion = std::move(completion)]() mutable {
        // Tested before self is used, as the view may be destroyed while the call is queued; the
        // completion is then not called.
        if (alive.expired()) return;
        self->evaluate_javascript(script, std::move(completion));
      });
}

void WebView::add_user_script(const std::string& source, ScriptTime time) {
  const auto when = time == ScriptTime::document_start ? WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START
                                                       : WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END;
  // Scripts go into the top frame only. The null lists set no limits on addresses, so a script
  // runs in whatever page the view loads.
  WebKitUserScript* script =
      impl_->world() ? webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, when,
                                                        impl_->world(), nullptr, nullptr)
                     : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, when, nullptr,
                                              nullptr);
  webkit_user_content_manager_add_script(impl_->content, script);
  webkit_user_script_unref(script);
}

void WebView::set_context_menu_filter(std::function<void(WebKitContextMenu*)> filter) {
  impl_->context_menu_filter = std::move(filter);
}

void WebView::remove_menu_actions(WebKitContextMenu* menu, const std::vector<MenuAction>& actions) {
  // Each MenuAction used by a caller needs a row here: at() below throws for one that is missing.
  static const std::map<MenuAction, WebKitContextMenuAction> kStock = {
      {MenuAction::open_link_in_new_window, WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW},
      {MenuAction::download_link, WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK},
      {MenuAction::copy_link, WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD},
      {MenuAction::open_image_in_new_window, WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW},
      {MenuAction::download_image, WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK},
      {MenuAction::open_frame_in_new_window, WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW},
      {MenuAction::open_video_in_new_window, WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW},
      {MenuAction::open_audio_in_new_window, WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW},
      {MenuAction::download_video, WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK},
      {MenuAction::download_audio, WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK},
      {MenuAction::go_back, WEBKIT_CONTEXT_MENU_ACTION_GO_BACK},
      {MenuAction::go_forward, WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD},
      {MenuAction::stop, WEBKIT_CONTEXT_MENU_ACTION_STOP},
      {MenuAction::reload, WEBKIT_CONTEXT_MENU_ACTION_RELOAD},
  };
  if (!menu) return;
  // Items are gathered first and removed after the walk, since removing one during it would free
  // the list node the loop steps on from.
  std::vector<WebKitContextMenuItem*> doomed;
  for (GList* node = webkit_context_menu_get_items(menu); node; node = node->next) {
    auto* item = static_cast<WebKitContextMenuItem*>(node->data);
    // Submenus are worked through in the same way, at whatever depth; one left without items stays
    // in the menu.
    if (WebKitContextMenu* submenu = webkit_context_menu_item_get_submenu(item)) remove_menu_actions(submenu, actions);
    const WebKitContextMenuAction stock = webkit_context_menu_item_get_stock_action(item);
    for (MenuAction action : actions) {
      if (kStock.at(action) == stock) {
        doomed.push_back(item);
        // One match is enough. Going on could put the item into doomed twice if actions names the
        // same action twice.
        break;
      }
    }
  }
  for (WebKitContextMenuItem* item : doomed) webkit_context_menu_remove(menu, item);
}

void WebView::set_background(double red, double green, double blue, double alpha) {
  // GdkRGBA takes floats from 0 to 1, so an alpha of 0 is fully transparent and 1 opaque.
  const GdkRGBA color{static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue), static_cast<float>(alpha)};
  webkit_web_view_set_background_color(impl_->view, &color);
}

// An empty function takes the policy away, and on_decide_policy then leaves navigations to
// WebKit's default.
void WebView::set_navigation_policy(NavigationPolicy policy) { impl_->policy = std::move(policy); }
void WebView::on_load_changed(std::function<void(LoadEvent)> handler) { impl_->load_changed = std::move(handler); }

// Kept apart from on_load_changed, so neither displaces the other; for each event the watch runs
// first.
void WebView::watch_loads(std::function<void(LoadEvent)> watch) { impl_->load_watch = std::move(watch); }
void WebView::on_load_failed(std::function<void(const std::string&, const std::string&)> handler) {
  impl_->load_failed = std::move(handler);
}

}  // namespace nova::web
