#include "Platform/System/NetworkMonitor/NetworkMonitor.h"

#include <gio/gio.h>

namespace nova {

void NetworkMonitor::set_listener(Listener listener) {
  std::lock_guard lock(mutex_);
  listener_ = std::move(listener);
}

void NetworkMonitor::report(bool reachable) {
  Listener listener;
  {
    std::lock_guard lock(mutex_);
    listener = listener_;
  }
  if (listener) listener(reachable);
}

namespace {

// GIO's default monitor; "network-changed" comes on the main context of the thread that
// connected, here the default one.
class GioNetworkMonitor : public NetworkMonitor {
 public:
  GioNetworkMonitor() : monitor_(g_network_monitor_get_default()) {
    if (monitor_) handler_ = g_signal_connect(monitor_, "network-changed", G_CALLBACK(&GioNetworkMonitor::changed), this);
  }
  ~GioNetworkMonitor() override {
    if (monitor_ && handler_) g_signal_handler_disconnect(monitor_, handler_);
  }

  bool reachable() const override { return monitor_ && g_network_monitor_get_network_available(monitor_); }

 private:
  static void changed(GNetworkMonitor*, gboolean available, gpointer self) {
    static_cast<GioNetworkMonitor*>(self)->report(available != FALSE);
  }

  GNetworkMonitor* monitor_;  // owned by GIO
  gulong handler_ = 0;
};

}  // namespace

std::shared_ptr<NetworkMonitor> NetworkMonitor::system() { return std::make_shared<GioNetworkMonitor>(); }

}  // namespace nova
