// New-mail notifications through the desktop notifier, end to end: message building's notice
// goes through the notification centre utility and the desktop notifier over a Gtk::Application
// to a mock org.freedesktop.Notifications (python3-dbusmock's notification_daemon template) on
// the session's private bus; a click the mock reports comes back through "app.show-message" to
// the application's click handling; the badge reaches a dock as a launcher entry signal. The
// mock's calls and the launcher entry are watched from a connection of their own, as a desktop
// would see them.
#include "App/Delegate/VLMNotificationActivation.h"
#include "BuildSettings.h"
#include "Platform/System/DesktopNotifier.h"
#include "Sync/Messages/VLMNewMailSink.h"
#include "Sync/Notifications/VLMNotificationCenterUtility.h"
#include "guisupport/GuiTest.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtkmm/application.h>
#include <pango/pango.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using nova::test::wait_until;

constexpr const char* server_name = "org.freedesktop.Notifications";
constexpr const char* server_path = "/org/freedesktop/Notifications";

// GLib's notification backend for these tests: org.freedesktop.Notifications, chosen before
// anything in the process has started.
class FreedesktopBackend : public ::testing::Environment {
 public:
  void SetUp() override { g_setenv("GNOTIFICATION_BACKEND", "freedesktop", TRUE); }
};
const auto* const backend = ::testing::AddGlobalTestEnvironment(new FreedesktopBackend);

// The value inside the i-th variant of an array of variants (a new reference).
GVariant* unboxed_child(GVariant* boxed, gsize i) {
  GVariant* child = g_variant_get_child_value(boxed, i);
  GVariant* value = g_variant_get_variant(child);
  g_variant_unref(child);
  return value;
}

struct NotifyCall {
  std::string summary;
  std::string body;
  std::vector<std::string> actions;
  std::string desktop_entry;
};

struct LauncherUpdate {
  std::string app_uri;
  int64_t count = -1;
  bool count_visible = false;
};

// What a desktop sees on the bus: the mock server's calls and the launcher entry signals.
class BusObserver {
 public:
  BusObserver() {
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (address) {
      connection_ = g_dbus_connection_new_for_address_sync(
          address,
          static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, &error);
      g_free(address);
    }
    if (!connection_) {
      failure = error ? error->message : "no session bus";
      if (error) g_error_free(error);
      return;
    }
    subscriptions_.push_back(g_dbus_connection_signal_subscribe(connection_, nullptr, "org.freedesktop.DBus.Mock",
                                                                "MethodCalled", server_path, nullptr,
                                                                G_DBUS_SIGNAL_FLAGS_NONE, &method_called, this, nullptr));
    subscriptions_.push_back(g_dbus_connection_signal_subscribe(
        connection_, nullptr, nova::LauncherEntry::interface_name, nova::LauncherEntry::signal_name, nullptr, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, &launcher_updated, this, nullptr));
    watch_ = g_bus_watch_name_on_connection(connection_, server_name, G_BUS_NAME_WATCHER_FLAGS_NONE, &server_appeared,
                                            nullptr, this, nullptr);
  }
  ~BusObserver() {
    if (!connection_) return;
    g_bus_unwatch_name(watch_);
    for (guint id : subscriptions_) g_dbus_connection_signal_unsubscribe(connection_, id);
    g_object_unref(connection_);
  }

  // Has the mock report a click on its notification `notify_id`, as a server does.
  bool click(guint32 notify_id) {
    GVariantBuilder args;
    g_variant_builder_init(&args, G_VARIANT_TYPE("av"));
    g_variant_builder_add(&args, "v", g_variant_new_uint32(notify_id));
    g_variant_builder_add(&args, "v", g_variant_new_string("default"));
    GError* error = nullptr;
    GVariant* answer = g_dbus_connection_call_sync(
        connection_, server_name, server_path, "org.freedesktop.DBus.Mock", "EmitSignal",
        g_variant_new("(sssav)", server_name, "ActionInvoked", "us", &args), nullptr, G_DBUS_CALL_FLAGS_NONE, 10000,
        nullptr, &error);
    if (!answer) {
      failure = error->message;
      g_error_free(error);
      return false;
    }
    g_variant_unref(answer);
    return true;
  }

  std::string failure;
  bool server_ready = false;
  std::vector<std::string> methods;  // every call the mock took, in order
  std::vector<NotifyCall> notifies;
  std::vector<guint32> closed;  // the ids CloseNotification named
  std::vector<LauncherUpdate> launcher_updates;

 private:
  static void server_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer self) {
    static_cast<BusObserver*>(self)->server_ready = true;
  }

  static void method_called(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                            GVariant* parameters, gpointer data) {
    auto* self = static_cast<BusObserver*>(data);
    const gchar* name = nullptr;
    GVariant* args = nullptr;
    g_variant_get(parameters, "(&s@av)", &name, &args);
    self->methods.emplace_back(name);
    if (self->methods.back() == "Notify" && g_variant_n_children(args) == 8) {
      auto arg = [&](gsize i) { return unboxed_child(args, i); };
      NotifyCall call;
      GVariant* summary = arg(3);
      GVariant* body = arg(4);
      GVariant* actions = arg(5);
      GVariant* hints = arg(6);
      call.summary = g_variant_get_string(summary, nullptr);
      call.body = g_variant_get_string(body, nullptr);
      GVariantIter iter;
      g_variant_iter_init(&iter, actions);
      const gchar* action = nullptr;
      while (g_variant_iter_next(&iter, "&s", &action)) call.actions.emplace_back(action);
      const gchar* entry = nullptr;
      if (g_variant_lookup(hints, "desktop-entry", "&s", &entry)) call.desktop_entry = entry;
      for (GVariant* v : {summary, body, actions, hints}) g_variant_unref(v);
      self->notifies.push_back(std::move(call));
    } else if (self->methods.back() == "CloseNotification" && g_variant_n_children(args) == 1) {
      GVariant* id = unboxed_child(args, 0);
      if (g_variant_is_of_type(id, G_VARIANT_TYPE_INT32)) self->closed.push_back(g_variant_get_int32(id));
      if (g_variant_is_of_type(id, G_VARIANT_TYPE_UINT32)) self->closed.push_back(g_variant_get_uint32(id));
      g_variant_unref(id);
    }
    g_variant_unref(args);
  }

  static void launcher_updated(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                               GVariant* parameters, gpointer data) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv})"))) return;
    LauncherUpdate update;
    const gchar* uri = nullptr;
    GVariant* properties = nullptr;
    g_variant_get(parameters, "(&s@a{sv})", &uri, &properties);
    update.app_uri = uri;
    gint64 count = -1;
    gboolean visible = FALSE;
    g_variant_lookup(properties, "count", "x", &count);
    g_variant_lookup(properties, "count-visible", "b", &visible);
    update.count = count;
    update.count_visible = visible;
    g_variant_unref(properties);
    static_cast<BusObserver*>(data)->launcher_updates.push_back(update);
  }

  GDBusConnection* connection_ = nullptr;
  std::vector<guint> subscriptions_;
  guint watch_ = 0;
};

// The mock notification server with the given capabilities, for the length of a test. Debian's
// python3-dbusmock is a module of the system's interpreter (another python3 may come first on
// the PATH).
class MockNotificationServer {
 public:
  explicit MockNotificationServer(const std::string& capabilities) {
    const std::string parameters = "{\"capabilities\": \"" + capabilities + "\"}";
    GError* error = nullptr;
    process_ = g_subprocess_new(G_SUBPROCESS_FLAGS_NONE, &error, "/usr/bin/python3", "-m", "dbusmock", "--template",
                                "notification_daemon", "--parameters", parameters.c_str(), nullptr);
    if (!process_) {
      failure = error->message;
      g_error_free(error);
    }
  }
  ~MockNotificationServer() {
    if (!process_) return;
    g_subprocess_force_exit(process_);
    g_subprocess_wait(process_, nullptr, nullptr);
    g_object_unref(process_);
  }
  // GLib forgets the identifier once the process has ended.
  bool exited() const { return process_ && !g_subprocess_get_identifier(process_); }

  std::string failure;

 private:
  GSubprocess* process_ = nullptr;
};

// What the user reads of a body the server got.
std::string shown_body(const std::string& body, bool server_reads_markup) {
  if (!server_reads_markup) return body;
  gchar* text = nullptr;
  GError* error = nullptr;
  if (!pango_parse_markup(body.c_str(), -1, 0, nullptr, &text, nullptr, &error)) {
    std::string message = std::string("not markup: ") + error->message;
    g_error_free(error);
    return message;
  }
  std::string shown(text);
  g_free(text);
  return shown;
}

const std::string expected_app_uri = std::string("application://") + nova::build::app_id + ".desktop";

class DesktopNotificationTest : public ::testing::Test {
 protected:
  explicit DesktopNotificationTest(const std::string& capabilities = "body body-markup actions")
      : server(capabilities) {}

  void SetUp() override {
    ASSERT_TRUE(nova::test::gtk_ready());
    ASSERT_EQ(server.failure, "");
    ASSERT_EQ(observer.failure, "");
    ASSERT_TRUE(wait_until([&] { return observer.server_ready || server.exited(); }));
    ASSERT_TRUE(observer.server_ready) << "the mock notification server did not start (python3-dbusmock installed?)";
    application = Gtk::Application::create(nova::build::app_id, Gio::Application::Flags::NON_UNIQUE);
    ASSERT_TRUE(application->register_application());
    notifier = std::make_shared<nova::DesktopNotifier>(G_APPLICATION(application->gobj()));
    nova::UserNotifier::install(notifier);
    // The application's click handling, with the command recorded instead of run.
    notifier->set_activation_handler([this](const std::string& id, const std::map<std::string, std::string>& info) {
      VLMNotificationActivation::activated(id, info, [this](VLMActionCommand command) { ran.push_back(command); });
    });
    VLMNotificationCenterUtility::install_new_mail_sink();
  }
  void TearDown() override {
    VLMNewMailSink::install(nullptr);
    nova::UserNotifier::install(nullptr);
    notifier.reset();
  }

  static VLMNewMailNotice notice(const std::string& subject, const std::string& zguid) {
    VLMNewMailNotice n;
    n.has_account = true;
    n.push_state = push_condition::p_done;
    n.has_sender = true;
    n.sender = "Sam Example";
    n.subject = subject;
    n.snippet = "on Friday?";
    n.message_zguid = zguid;
    return n;
  }

  // One new message: one Notify with the sender as summary and subject and snippet as body,
  // which reads as written; the dock's count shows; a click selects the message and withdraws
  // the notification; clearing the badge hides the count.
  void new_message_round(bool server_reads_markup) {
    VLMNewMailSink::post(notice("<b>x</b>", "z-1"));
    ASSERT_TRUE(wait_until([&] { return !observer.notifies.empty() && !observer.launcher_updates.empty(); }));
    const NotifyCall& call = observer.notifies.front();
    EXPECT_EQ(call.summary, "Sam Example");
    EXPECT_EQ(call.body, server_reads_markup ? "&lt;b&gt;x&lt;/b&gt; on Friday?" : "<b>x</b> on Friday?");
    EXPECT_EQ(shown_body(call.body, server_reads_markup), "<b>x</b> on Friday?");
    EXPECT_EQ(call.actions, (std::vector<std::string>{"default", ""}));
    EXPECT_EQ(call.desktop_entry, nova::build::app_id);
    const LauncherUpdate& marked = observer.launcher_updates.front();
    EXPECT_EQ(marked.app_uri, expected_app_uri);
    EXPECT_EQ(marked.count, 1);
    EXPECT_TRUE(marked.count_visible);

    // The mock numbers its notifications from 1.
    ASSERT_TRUE(observer.click(1)) << observer.failure;
    ASSERT_TRUE(wait_until([&] { return !ran.empty(); }));
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].action_type, vlm_action_type::show_select_message);
    EXPECT_EQ(ran[0].zguid_message, std::optional<std::string>("z-1"));
    // The click withdraws it.
    ASSERT_TRUE(wait_until([&] { return !observer.closed.empty(); }));
    EXPECT_EQ(observer.closed, std::vector<guint32>{1});
    EXPECT_EQ(observer.notifies.size(), 1u);

    VLMNotificationCenterUtility::clear_badge();
    ASSERT_TRUE(wait_until([&] { return observer.launcher_updates.size() == 2; }));
    EXPECT_EQ(observer.launcher_updates[1].app_uri, expected_app_uri);
    EXPECT_EQ(observer.launcher_updates[1].count, 0);
    EXPECT_FALSE(observer.launcher_updates[1].count_visible);
  }

  MockNotificationServer server;
  BusObserver observer;
  Glib::RefPtr<Gtk::Application> application;
  std::shared_ptr<nova::DesktopNotifier> notifier;
  std::vector<VLMActionCommand> ran;
};

// The same with a server that reads bodies as plain text.
class PlainBodyServerTest : public DesktopNotificationTest {
 protected:
  PlainBodyServerTest() : DesktopNotificationTest("body actions") {}
};

TEST_F(DesktopNotificationTest, ANewMessageReachesAMarkupServerEscapedAndAClickSelectsIt) { new_message_round(true); }

TEST_F(PlainBodyServerTest, ANewMessageReachesAPlainServerAsWrittenAndAClickSelectsIt) { new_message_round(false); }

TEST_F(DesktopNotificationTest, ANotificationWithdrawnBeforeTheServerAnsweredNeverShows) {
  nova::UserNotification first;
  first.id = "first";
  first.title = "withdrawn";
  nova::UserNotification second;
  second.id = "second";
  second.title = "shown";
  notifier->deliver(first);
  notifier->withdraw("first");
  notifier->deliver(second);
  ASSERT_TRUE(wait_until([&] { return !observer.notifies.empty(); }));
  EXPECT_EQ(observer.notifies.front().summary, "shown");
  // Each delivery asks the capabilities first; the withdrawn one went no further.
  EXPECT_EQ(observer.methods, (std::vector<std::string>{"GetCapabilities", "GetCapabilities", "Notify"}));
}

TEST(DesktopEntry, IsNamedForTheApplicationIdAndReadsAsAnApplication) {
  GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(NOVA_DESKTOP_FILE);
  ASSERT_NE(info, nullptr) << NOVA_DESKTOP_FILE;
  EXPECT_EQ(std::string(NOVA_DESKTOP_FILE).ends_with(std::string("/") + nova::build::app_id + ".desktop"), true);
  EXPECT_STREQ(g_app_info_get_name(G_APP_INFO(info)), nova::build::display_title);
  EXPECT_TRUE(g_app_info_should_show(G_APP_INFO(info)));
  EXPECT_TRUE(g_desktop_app_info_get_boolean(info, "X-GNOME-UsesNotifications"));
  g_object_unref(info);
}

}  // namespace
