// Whether the network can be reached, and word when that changes. The system monitor is GIO's
// default network monitor (NetworkManager, netlink or whatever GIO finds); tests use the
// scripted monitor, whose state they set themselves.
//
//   auto monitor = nova::NetworkMonitor::system();
//   monitor->set_listener([](bool reachable) { ... });   // on the GLib main context
//   if (monitor->reachable()) ...                          // any thread
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace nova {

class NetworkMonitor {
 public:
  // Told the new state at every status change the monitor reports.
  using Listener = std::function<void(bool reachable)>;

  virtual ~NetworkMonitor() = default;
  // True while the network can be reached. Any thread.
  virtual bool reachable() const = 0;
  // Replaces the listener (empty: none).
  void set_listener(Listener listener);

  // GIO's default network monitor; its reports come on the GLib default main context.
  static std::shared_ptr<NetworkMonitor> system();

 protected:
  // Tells the listener, on the calling thread.
  void report(bool reachable);

 private:
  mutable std::mutex mutex_;
  Listener listener_;
};

// A monitor whose state a test sets: every set_reachable is reported, on the calling thread.
class ScriptedNetworkMonitor : public NetworkMonitor {
 public:
  explicit ScriptedNetworkMonitor(bool reachable = true) : reachable_(reachable) {}

  bool reachable() const override { return reachable_.load(); }
  void set_reachable(bool reachable) {
    reachable_ = reachable;
    report(reachable);
  }

 private:
  std::atomic<bool> reachable_;
};

}  // namespace nova
