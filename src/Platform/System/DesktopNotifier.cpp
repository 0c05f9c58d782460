#include "Platform/System/DesktopNotifier.h"

#include <map>
#include <set>

namespace nova {
namespace {

constexpr const char* server_name = "org.freedesktop.Notifications";
constexpr const char* server_path = "/org/freedesktop/Notifications";
constexpr const char* target_type = "(sa{ss})";
// DesktopNotifier::show_message_action as the application's action.
constexpr const char* default_action = "app.show-message";
// A server that does not answer its capabilities in this time gets plain text.
constexpr int capabilities_timeout_ms = 5000;

// A strong reference to the application for the length of a call (null once it is gone).
struct ApplicationRef {
  explicit ApplicationRef(GApplication* app) : application(app) {}
  ApplicationRef(const ApplicationRef&) = delete;
  ApplicationRef& operator=(const ApplicationRef&) = delete;
  ~ApplicationRef() {
    if (application) g_object_unref(application);
  }
  GApplication* application;
};

}  // namespace

// What the notifier shares with its action and with the capability queries under way.
struct DesktopNotifierState {
  explicit DesktopNotifierState(GApplication* app) { g_weak_ref_init(&application, app); }
  ~DesktopNotifierState() { g_weak_ref_clear(&application); }
  ApplicationRef app() { return ApplicationRef(static_cast<GApplication*>(g_weak_ref_get(&application))); }

  GWeakRef application;
  GSimpleAction* action = nullptr;
  gulong activate_handler = 0;
  UserNotifier::ActivationHandler handler;
  // Delivered, waiting for the server's capabilities; a withdrawal takes them out.
  std::multiset<std::string> pending;
  bool closed = false;
};

namespace {

void send(GApplication* app, const UserNotification& notification, bool server_reads_markup) {
  if (!g_application_get_is_registered(app)) return;
  GNotification* sent = g_notification_new(notification.title.c_str());
  const std::string body = DesktopNotifier::body_for_server(notification.body, server_reads_markup);
  if (!body.empty()) g_notification_set_body(sent, body.c_str());
  GVariantBuilder info;
  g_variant_builder_init(&info, G_VARIANT_TYPE("a{ss}"));
  for (const auto& [key, value] : notification.user_info) g_variant_builder_add(&info, "{ss}", key.c_str(), value.c_str());
  g_notification_set_default_action_and_target_value(
      sent, default_action, g_variant_new(target_type, notification.id.c_str(), &info));
  g_application_send_notification(app, notification.id.c_str(), sent);
  g_object_unref(sent);
}

struct CapabilityQuery {
  std::shared_ptr<DesktopNotifierState> state;
  UserNotification notification;
};

bool names_markup(GVariant* answer) {
  bool markup = false;
  GVariantIter* capabilities = nullptr;
  g_variant_get(answer, "(as)", &capabilities);
  const gchar* capability = nullptr;
  while (g_variant_iter_next(capabilities, "&s", &capability)) {
    if (g_strcmp0(capability, DesktopNotifier::markup_capability) == 0) markup = true;
  }
  g_variant_iter_free(capabilities);
  return markup;
}

void activate(GSimpleAction*, GVariant* target, gpointer data) {
  auto* state = static_cast<DesktopNotifierState*>(data);
  if (!target || !g_variant_is_of_type(target, G_VARIANT_TYPE(target_type)) || !state->handler) return;
  const gchar* id = nullptr;
  GVariantIter* entries = nullptr;
  g_variant_get(target, "(&sa{ss})", &id, &entries);
  std::map<std::string, std::string> info;
  const gchar* key = nullptr;
  const gchar* value = nullptr;
  while (g_variant_iter_next(entries, "{&s&s}", &key, &value)) info[key] = value;
  g_variant_iter_free(entries);
  // The handler may replace itself.
  const UserNotifier::ActivationHandler handler = state->handler;
  handler(id, info);
}

void capabilities_answered(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<CapabilityQuery> query(static_cast<CapabilityQuery*>(data));
  GError* error = nullptr;
  GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  // No server answering: plain text (GLib may still reach another service).
  const bool markup = answer && names_markup(answer);
  if (answer) g_variant_unref(answer);
  if (error) g_error_free(error);
  DesktopNotifierState& state = *query->state;
  const auto waiting = state.pending.find(query->notification.id);
  if (waiting == state.pending.end() || state.closed) return;  // withdrawn meanwhile
  state.pending.erase(waiting);
  const ApplicationRef app = state.app();
  if (app.application) send(app.application, query->notification, markup);
}

}  // namespace

DesktopNotifier::DesktopNotifier(GApplication* application)
    : state_(std::make_shared<DesktopNotifierState>(application)),
      launcher_(application && g_application_get_application_id(application)
                    ? g_application_get_application_id(application)
                    : "") {
  if (!application) return;
  state_->action = g_simple_action_new(show_message_action, G_VARIANT_TYPE(target_type));
  state_->activate_handler = g_signal_connect(state_->action, "activate", G_CALLBACK(&activate), state_.get());
  g_action_map_add_action(G_ACTION_MAP(application), G_ACTION(state_->action));
}

DesktopNotifier::~DesktopNotifier() {
  state_->closed = true;
  state_->pending.clear();
  if (!state_->action) return;
  g_signal_handler_disconnect(state_->action, state_->activate_handler);
  const ApplicationRef app = state_->app();
  if (app.application &&
      g_action_map_lookup_action(G_ACTION_MAP(app.application), show_message_action) == G_ACTION(state_->action)) {
    g_action_map_remove_action(G_ACTION_MAP(app.application), show_message_action);
  }
  g_object_unref(state_->action);
}

std::string DesktopNotifier::body_for_server(const std::string& body, bool server_reads_markup) {
  if (!server_reads_markup) return body;
  gchar* escaped = g_markup_escape_text(body.c_str(), static_cast<gssize>(body.size()));
  std::string text(escaped);
  g_free(escaped);
  return text;
}

void DesktopNotifier::deliver(const UserNotification& notification) {
  const ApplicationRef app = state_->app();
  if (!app.application || !g_application_get_is_registered(app.application)) return;
  GDBusConnection* connection = g_application_get_dbus_connection(app.application);
  if (!connection) {
    send(app.application, notification, false);
    return;
  }
  state_->pending.insert(notification.id);
  g_dbus_connection_call(connection, server_name, server_path, server_name, "GetCapabilities", nullptr,
                         G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, capabilities_timeout_ms, nullptr,
                         &capabilities_answered,
                         new CapabilityQuery{state_, notification});
}

void DesktopNotifier::withdraw(const std::string& id) {
  state_->pending.erase(id);
  const ApplicationRef app = state_->app();
  if (app.application && g_application_get_is_registered(app.application))
    g_application_withdraw_notification(app.application, id.c_str());
}

void DesktopNotifier::set_badge(const std::optional<std::string>& label) {
  marks_ = label ? marks_ + 1 : 0;
  const ApplicationRef app = state_->app();
  launcher_.update(app.application ? g_application_get_dbus_connection(app.application) : nullptr, marks_,
                   label.has_value());
}

void DesktopNotifier::set_activation_handler(ActivationHandler handler) { state_->handler = std::move(handler); }

}  // namespace nova
