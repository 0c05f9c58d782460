// The desktop session's end through its session manager (a mock org.gnome.SessionManager of
// the test's own on the private session bus): query-end with a composer open asks "Editing
// Draft" (pictured into editing-draft-alert.png) and holds the logout inhibitor until the alert
// is answered.
#include "ComposerStandIn.h"
#include "App/Delegate/VLMAppDelegate.h"
#include "App/LifeCycle/VLMAppLifeCycle.h"
#include "App/Main/VLMMainWindow.h"
#include "Core/Network/VLMReachability.h"
#include "Platform/System/NetworkMonitor/NetworkMonitor.h"
#include "guisupport/GuiTest.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtkmm/application.h>
#include <gtkmm/messagedialog.h>

using namespace nova::test;

namespace {

class MockSessionManager {
 public:
  MockSessionManager() {
    GError* error = nullptr;
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus_) {
      failure = error->message;
      g_error_free(error);
      return;
    }
    process_ = g_subprocess_new(G_SUBPROCESS_FLAGS_NONE, &error, "/usr/bin/python3", "-m", "dbusmock", "--template",
                                SESSION_MANAGER_TEMPLATE, nullptr);
    if (!process_) {
      failure = error->message;
      g_error_free(error);
    }
  }
  ~MockSessionManager() {
    if (process_) {
      g_subprocess_force_exit(process_);
      g_subprocess_wait(process_, nullptr, nullptr);
      g_object_unref(process_);
    }
    if (bus_) g_object_unref(bus_);
  }

  bool running() {
    GVariant* reply = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                           g_variant_new("(s)", "org.gnome.SessionManager"), G_VARIANT_TYPE("(b)"));
    return boolean(reply);
  }
  bool exited() const { return process_ && !g_subprocess_get_identifier(process_); }
  // Any logout inhibitor (flag 1) held.
  bool logout_inhibited() {
    return boolean(call("org.gnome.SessionManager", "/org/gnome/SessionManager", "org.gnome.SessionManager",
                        "IsInhibited", g_variant_new("(u)", 1u), G_VARIANT_TYPE("(b)")));
  }
  // The client object announces the end of the session.
  bool query_end_session() {
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE("av"));
    g_variant_builder_add(&arguments, "v", g_variant_new_uint32(0));
    GVariant* reply = call("org.gnome.SessionManager", "/org/gnome/SessionManager/Client1", "org.freedesktop.DBus.Mock",
                           "EmitSignal",
                           g_variant_new("(sssav)", "org.gnome.SessionManager.ClientPrivate", "QueryEndSession", "u",
                                         &arguments),
                           nullptr);
    if (!reply) return false;
    g_variant_unref(reply);
    return true;
  }

  std::string failure;

 private:
  GVariant* call(const char* name, const char* path, const char* interface, const char* method, GVariant* arguments,
                 const GVariantType* reply_type) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus_, name, path, interface, method, arguments, reply_type,
                                                  G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (!reply) {
      last_error = error->message;
      g_error_free(error);
    }
    return reply;
  }
  static bool boolean(GVariant* reply) {
    if (!reply) return false;
    gboolean value = FALSE;
    g_variant_get(reply, "(b)", &value);
    g_variant_unref(reply);
    return value;
  }

  GSubprocess* process_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  std::string last_error;
};

Gtk::MessageDialog* shown_alert() {
  for (auto* dialog : toplevels<Gtk::MessageDialog>()) {
    if (dialog->get_visible()) return dialog;
  }
  return nullptr;
}

TEST(SessionEnd, QueryEndWithAnOpenComposerHoldsTheInhibitorUntilTheAlertIsAnswered) {
  ASSERT_TRUE(gtk_ready()) << "no display";
  MockSessionManager manager;
  ASSERT_EQ(manager.failure, "");
  ASSERT_TRUE(wait_until([&] { return manager.running() || manager.exited(); }));
  ASSERT_TRUE(manager.running()) << "the mock session manager did not start (python3-dbusmock installed?)";

  VLMAppLifeCycle life_cycle;
  VLMReachability reachability{std::make_shared<nova::ScriptedNetworkMonitor>()};
  auto delegate = std::make_shared<VLMAppDelegate>();
  delegate->post_load_targets.life_cycle = &life_cycle;
  delegate->post_load_targets.reachability = &reachability;
  auto application = Gtk::Application::create("org.nova.test.SessionEnd");
  delegate->watch_session_end(*application);
  ASSERT_TRUE(application->register_application());
  delegate->window = std::make_unique<VLMMainWindow>(application);
  delegate->window->present();
  auto composer = ComposerStandIn::open("being written at logout");
  ASSERT_TRUE(wait_until([&] { return composer->visible(); }));
  EXPECT_FALSE(manager.logout_inhibited());

  ASSERT_TRUE(manager.query_end_session());
  ASSERT_TRUE(wait_until([&] { return shown_alert() != nullptr; }));
  Gtk::MessageDialog* alert = shown_alert();
  EXPECT_EQ(alert->property_text().get_value(), "Editing Draft");
  EXPECT_TRUE(save_png_when_drawn(*alert, artifact("editing-draft-alert.png"), 0.02));
  EXPECT_TRUE(manager.logout_inhibited());
  EXPECT_FALSE(life_cycle.terminating);

  alert->response(0);  // "Cancel"
  EXPECT_TRUE(wait_until([&] { return !manager.logout_inhibited(); }));
  EXPECT_TRUE(composer->visible());
  EXPECT_FALSE(composer->force_closing());
  EXPECT_FALSE(life_cycle.terminating);

  composer->shown_window()->hide();
  delegate->window->hide();
}

}  // namespace
