// Whether the network can be reached, and word when that changes. The system monitor is GIO's
// default network monitor (NetworkManager, netlink or whatever GIO finds); the domain monitor
// watches one mail provider's domain beside it; tests use the scripted monitor, whose state they
// set themselves.
//
//   auto monitor = nova::NetworkMonitor::for_domain("mail.google.com");
//   monitor->set_listener([](bool reachable) { ... });   // on the GLib main context
//   monitor->start_listening();                           // the first answer follows soon
//   if (monitor->reachable()) ...                          // any thread
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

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

  // Starts, respectively stops, the monitor's listening; a second start (or stop) in a row
  // changes nothing. What listening means is the monitor's own (see each below). Main thread.
  void start_listening();
  void stop_listening();
  bool is_listening() const { return listening_.load(); }

  // GIO's default network monitor; its reports come on the GLib default main context, whether
  // it listens or not.
  static std::shared_ptr<NetworkMonitor> system();
  // Whether `address` answers: a host name or address with an optional port ("mail.google.com",
  // "127.0.0.1:8080", "[::1]:993"), or a URL whose host and port count ("http://127.0.0.1:8080");
  // `default_port` where it names none. The domain answers when GIO finds a route to it and a
  // TCP connection to it opens (and is closed again at once). While listening, it is asked at
  // the start, whose answer is always reported, and after every change of the network, whose
  // answer is reported when it differs from the one kept; the answer is kept until the next
  // change. Without a kept answer (not yet asked, or the network changed while not listening)
  // reachable() is GIO's network availability. An address GIO cannot parse never answers.
  // Reports come on the GLib default main context.
  static std::shared_ptr<NetworkMonitor> for_domain(const std::string& address, std::uint16_t default_port = 443);

 protected:
  // Tells the listener, on the calling thread.
  void report(bool reachable);
  // After the listening flag changed (start_listening, stop_listening).
  virtual void listening_changed(bool listening) { (void)listening; }

 private:
  mutable std::mutex mutex_;
  Listener listener_;
  std::atomic<bool> listening_{false};
};

// A monitor whose state a test sets: every set_reachable is reported, on the calling thread,
// listening or not (the test plays the monitor's reports itself); starts and stops are counted.
class ScriptedNetworkMonitor : public NetworkMonitor {
 public:
  explicit ScriptedNetworkMonitor(bool reachable = true) : reachable_(reachable) {}

  bool reachable() const override { return reachable_.load(); }
  void set_reachable(bool reachable) {
    reachable_ = reachable;
    report(reachable);
  }
  // How often listening started and stopped.
  int starts() const { return starts_.load(); }
  int stops() const { return stops_.load(); }

 protected:
  void listening_changed(bool listening) override { ++(listening ? starts_ : stops_); }

 private:
  std::atomic<bool> reachable_;
  std::atomic<int> starts_{0};
  std::atomic<int> stops_{0};
};

}  // namespace nova
