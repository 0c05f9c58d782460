#include "Platform/System/NetworkMonitor/NetworkMonitor.h"

#include <gio/gio.h>

#include <optional>

namespace nova {

void NetworkMonitor::set_listener(Listener listener) {
  std::lock_guard lock(mutex_);
  listener_ = std::move(listener);
}

void NetworkMonitor::start_listening() {
  if (listening_.exchange(true)) return;
  listening_changed(true);
}

void NetworkMonitor::stop_listening() {
  if (!listening_.exchange(false)) return;
  listening_changed(false);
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

// Seconds a connection to the domain may take before the domain counts as not answering.
constexpr guint connect_timeout_seconds = 10;

// The domain monitor. Its asking runs on the GLib default main context; the asynchronous steps
// hold the shared state, which forgets its monitor when the monitor goes, so late answers fall
// on nothing.
class GioDomainMonitor : public NetworkMonitor {
 public:
  GioDomainMonitor(const std::string& address, std::uint16_t default_port)
      : state_(std::make_shared<State>()) {
    state_->owner = this;
    state_->monitor = g_network_monitor_get_default();
    state_->address = parse(address, default_port);
    state_->cancellable = g_cancellable_new();
    if (state_->monitor) {
      handler_ = g_signal_connect(state_->monitor, "network-changed", G_CALLBACK(&GioDomainMonitor::changed), this);
    }
  }
  ~GioDomainMonitor() override {
    if (state_->monitor && handler_) g_signal_handler_disconnect(state_->monitor, handler_);
    {
      std::lock_guard lock(state_->mutex);
      state_->owner = nullptr;
    }
    g_cancellable_cancel(state_->cancellable);
  }

  bool reachable() const override {
    {
      std::lock_guard lock(state_->mutex);
      if (state_->kept) return *state_->kept;
    }
    return state_->monitor && g_network_monitor_get_network_available(state_->monitor);
  }

 protected:
  void listening_changed(bool listening) override {
    if (listening) ask(true);
  }

 private:
  struct State {
    ~State() {
      if (address) g_object_unref(address);
      if (cancellable) g_object_unref(cancellable);
    }
    std::mutex mutex;
    GioDomainMonitor* owner = nullptr;  // null once the monitor is gone
    std::optional<bool> kept;
    // Each asking gets the next number; only the newest one's answer counts.
    std::uint64_t asked = 0;
    bool report_always = false;
    GNetworkMonitor* monitor = nullptr;   // owned by GIO
    GSocketConnectable* address = nullptr;
    GCancellable* cancellable = nullptr;
  };
  // What one asking carries through its asynchronous steps.
  struct Asking {
    std::shared_ptr<State> state;
    std::uint64_t number = 0;
  };

  static GSocketConnectable* parse(const std::string& address, std::uint16_t default_port) {
    const bool url = address.find("://") != std::string::npos;
    return url ? g_network_address_parse_uri(address.c_str(), default_port, nullptr)
               : g_network_address_parse(address.c_str(), default_port, nullptr);
  }

  static void changed(GNetworkMonitor*, gboolean, gpointer self) {
    auto* monitor = static_cast<GioDomainMonitor*>(self);
    if (monitor->is_listening()) {
      monitor->ask(false);
      return;
    }
    std::lock_guard lock(monitor->state_->mutex);
    monitor->state_->kept.reset();
  }

  // Asks the domain on the default main context; `report_always`: its answer is reported even
  // when it is the one kept.
  void ask(bool report_always) {
    auto* asking = new Asking{state_, 0};
    {
      std::lock_guard lock(state_->mutex);
      asking->number = ++state_->asked;
      if (report_always) state_->report_always = true;
    }
    g_main_context_invoke(nullptr, &GioDomainMonitor::route_step, asking);
  }

  static gboolean route_step(gpointer data) {
    auto* asking = static_cast<Asking*>(data);
    State& state = *asking->state;
    if (!state.address || !state.monitor || !g_network_monitor_get_network_available(state.monitor)) {
      answer(asking, false);
    } else {
      g_network_monitor_can_reach_async(state.monitor, state.address, state.cancellable, &GioDomainMonitor::routed,
                                        asking);
    }
    return G_SOURCE_REMOVE;
  }

  static void routed(GObject* source, GAsyncResult* result, gpointer data) {
    auto* asking = static_cast<Asking*>(data);
    if (!g_network_monitor_can_reach_finish(G_NETWORK_MONITOR(source), result, nullptr)) {
      answer(asking, false);
      return;
    }
    GSocketClient* client = g_socket_client_new();
    g_socket_client_set_timeout(client, connect_timeout_seconds);
    g_socket_client_connect_async(client, asking->state->address, asking->state->cancellable,
                                  &GioDomainMonitor::connected, asking);
    g_object_unref(client);
  }

  static void connected(GObject* source, GAsyncResult* result, gpointer data) {
    auto* asking = static_cast<Asking*>(data);
    GSocketConnection* connection = g_socket_client_connect_finish(G_SOCKET_CLIENT(source), result, nullptr);
    if (connection) {
      g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
      g_object_unref(connection);
    }
    answer(asking, connection != nullptr);
  }

  // Keeps the newest asking's answer and reports it while listening, when it must be.
  static void answer(Asking* asking, bool reachable) {
    std::unique_ptr<Asking> done(asking);
    State& state = *done->state;
    GioDomainMonitor* owner = nullptr;
    {
      std::lock_guard lock(state.mutex);
      if (!state.owner || done->number != state.asked) return;
      const bool changed = state.kept != reachable;
      const bool must = state.report_always || changed;
      state.kept = reachable;
      state.report_always = false;
      if (!must || !state.owner->is_listening()) return;
      owner = state.owner;
    }
    // The monitor is destroyed on this same context, so it cannot go while it reports.
    owner->report(reachable);
  }

  std::shared_ptr<State> state_;
  gulong handler_ = 0;
};

}  // namespace

std::shared_ptr<NetworkMonitor> NetworkMonitor::system() { return std::make_shared<GioNetworkMonitor>(); }

std::shared_ptr<NetworkMonitor> NetworkMonitor::for_domain(const std::string& address, std::uint16_t default_port) {
  return std::make_shared<GioDomainMonitor>(address, default_port);
}

}  // namespace nova
