// The life cycle follows logind's PrepareForSleep and PrepareForShutdown signals.
#include "App/LifeCycle/VLMAppLifeCycle.h"
#include "Core/Network/VLMReachability.h"
#include "Platform/System/NetworkMonitor/NetworkMonitor.h"
#include "Platform/System/PowerEvents.h"
#include "guisupport/GuiTest.h"
#include "support/LogCapture.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace nova::test;

namespace {

struct CountingListener : VLMAppLifeCycleProtocol {
  explicit CountingListener(VLMReachability& monitor) : monitor(monitor) {}
  VLMReachability& life_cycle_reachability() override { return monitor; }
  void app_del_refresh_inboxes() override { ++refreshes; }
  VLMReachability& monitor;
  int refreshes = 0;
};

// python3-dbusmock's logind on the private bus, which this process then takes for the system
// bus (set before anything in it asks for the system bus).
class MockLogind {
 public:
  MockLogind() {
    const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!session) {
      failure = "no private session bus";
      return;
    }
    setenv("DBUS_SYSTEM_BUS_ADDRESS", session, 1);
    GError* error = nullptr;
    process_ = g_subprocess_new(G_SUBPROCESS_FLAGS_NONE, &error, "/usr/bin/python3", "-m", "dbusmock", "--system",
                                "--template", "logind", nullptr);
    if (!process_) {
      failure = error->message;
      g_error_free(error);
      return;
    }
    bus_ = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    if (!bus_) {
      failure = error->message;
      g_error_free(error);
    }
  }
  ~MockLogind() {
    if (bus_) g_object_unref(bus_);
    if (!process_) return;
    g_subprocess_force_exit(process_);
    g_subprocess_wait(process_, nullptr, nullptr);
    g_object_unref(process_);
  }

  bool running() {
    GVariant* reply = g_dbus_connection_call_sync(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner",
                                                  g_variant_new("(s)", "org.freedesktop.login1"), G_VARIANT_TYPE("(b)"),
                                                  G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (!reply) return false;
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned;
  }
  bool exited() const { return process_ && !g_subprocess_get_identifier(process_); }

  // Has the mock send the manager's signal with the one Boolean.
  bool emit(const char* signal, bool value) {
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE("av"));
    g_variant_builder_add(&arguments, "v", g_variant_new_boolean(value));
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        bus_, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.DBus.Mock", "EmitSignal",
        g_variant_new("(sssav)", "org.freedesktop.login1.Manager", signal, "b", &arguments), nullptr,
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (!reply) {
      ADD_FAILURE() << error->message;
      g_error_free(error);
      return false;
    }
    g_variant_unref(reply);
    return true;
  }

  std::string failure;

 private:
  GSubprocess* process_ = nullptr;
  GDBusConnection* bus_ = nullptr;
};

class LogindLifeCycle : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gtk_ready()) << "no display";
    ASSERT_EQ(logind.failure, "");
    ASSERT_TRUE(wait_until([&] { return logind.running() || logind.exited(); }));
    ASSERT_TRUE(logind.running()) << "the mock logind did not start (python3-dbusmock installed?)";
    events = nova::PowerEvents::logind();
    life_cycle.start(events.get());
    life_cycle.life_cycle_multi_delegatex.add(listener);
  }

  LogCapture log;
  MockLogind logind;
  std::unique_ptr<nova::PowerEvents> events;
  VLMAppLifeCycle life_cycle;
  std::shared_ptr<nova::ScriptedNetworkMonitor> network = std::make_shared<nova::ScriptedNetworkMonitor>();
  VLMReachability reachability{network};
  std::shared_ptr<CountingListener> listener = std::make_shared<CountingListener>(reachability);
};

TEST_F(LogindLifeCycle, SleepStopsReachabilityWakeStartsItAndAsksForNewMailPowerOffStopsIt) {
  reachability.start_listening();
  ASSERT_TRUE(logind.emit("PrepareForSleep", true));
  ASSERT_TRUE(wait_until([&] { return !reachability.listening(); }));
  EXPECT_NE(log.text().find("receiveSleepNote"), std::string::npos);
  EXPECT_EQ(listener->refreshes, 0);

  ASSERT_TRUE(logind.emit("PrepareForSleep", false));
  ASSERT_TRUE(wait_until([&] { return listener->refreshes == 1; }));
  EXPECT_TRUE(reachability.listening());
  EXPECT_EQ(network->starts(), 2);
  EXPECT_NE(log.text().find("receiveWakeNote"), std::string::npos);

  ASSERT_TRUE(logind.emit("PrepareForShutdown", true));
  ASSERT_TRUE(wait_until([&] { return !reachability.listening(); }));
  EXPECT_NE(log.text().find("systemWillPowerOff"), std::string::npos);
  EXPECT_EQ(listener->refreshes, 1);
}

}  // namespace
