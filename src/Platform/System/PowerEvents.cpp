#include "Platform/System/PowerEvents.h"

#include <gio/gio.h>

#include <string>

namespace nova {

namespace {

class LogindPowerEvents : public PowerEvents {
 public:
  ~LogindPowerEvents() override {
    if (connection_ && subscription_ != 0) g_dbus_connection_signal_unsubscribe(connection_, subscription_);
    if (connection_) g_object_unref(connection_);
  }

  void listen(Handlers handlers) override {
    handlers_ = std::move(handlers);
    if (subscription_ != 0) return;
    GError* error = nullptr;
    connection_ = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    if (!connection_) {
      if (error) g_error_free(error);
      return;
    }
    subscription_ = g_dbus_connection_signal_subscribe(
        connection_, "org.freedesktop.login1", "org.freedesktop.login1.Manager", nullptr,
        "/org/freedesktop/login1", nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &LogindPowerEvents::on_signal, this, nullptr);
  }

 private:
  static void on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                        GVariant* parameters, gpointer self_pointer) {
    auto* self = static_cast<LogindPowerEvents*>(self_pointer);
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
    gboolean starting = FALSE;
    g_variant_get(parameters, "(b)", &starting);
    const std::string name(signal ? signal : "");
    const Handlers& handlers = self->handlers_;
    if (name == "PrepareForSleep") {
      const auto& handler = starting ? handlers.will_sleep : handlers.did_wake;
      if (handler) handler();
    } else if (name == "PrepareForShutdown" && starting && handlers.will_power_off) {
      handlers.will_power_off();
    }
  }

  Handlers handlers_;
  GDBusConnection* connection_ = nullptr;
  guint subscription_ = 0;
};

}  // namespace

std::unique_ptr<PowerEvents> PowerEvents::logind() { return std::make_unique<LogindPowerEvents>(); }

}  // namespace nova
