// The process-wide reachability monitor: whether the mail provider's domain can be reached, and
// a list of listeners (held weakly) told when that changes. The manager watches the provider's
// domain (provider_domain) unless one was set (tests set a scripted one); without a manager the
// domain counts as unreachable.
//
// The application delegate starts listening after launch (start_reachability); sleep and
// power-off stop it, wake starts it again. Each start samples whether the domain is reachable
// (was_reachable) and starts the manager's listening; the manager then reports what it finds.
// The very first report of the process, when it confirms that a domain found reachable at the
// start still is, is not passed on: that is the state everyone assumed at launch. Every other
// report is logged ("Network Status Changed: " + status, verbose) and reaches every listener
// with the manager's current answer, which is what the report carries (the manager is not asked
// again).
#pragma once

#include "Platform/Dispatch/MulticastDelegate.h"
#include "Platform/System/NetworkMonitor/NetworkMonitor.h"

#include <memory>
#include <mutex>
#include <string>

class VLMReachabilityProtocol {
 public:
  virtual ~VLMReachabilityProtocol() = default;
  virtual void reachability_changed(bool reachable) = 0;
};

class VLMReachability {
 public:
  // Created on first use, over a monitor of provider_domain().
  static VLMReachability& shared();
  explicit VLMReachability(std::shared_ptr<nova::NetworkMonitor> manager);
  ~VLMReachability();
  VLMReachability(const VLMReachability&) = delete;
  VLMReachability& operator=(const VLMReachability&) = delete;

  nova::MulticastDelegate<VLMReachabilityProtocol> multi_delegate;

  // The network monitor, or null.
  std::shared_ptr<nova::NetworkMonitor> manager() const;
  // Replaces the monitor (null: none); its first report again counts as the first.
  void set_manager(std::shared_ptr<nova::NetworkMonitor> manager);
  // The manager says the domain can be reached (false without a manager).
  bool reachable() const;

  // Nothing while listening; else listening, was_reachable sampled, the manager's listening
  // started. Main thread.
  void start_listening();
  // Nothing while not listening; else not listening and the manager's listening stopped.
  void stop_listening();
  // The manager's report (its handler), on the main queue.
  void network_status_changed(bool status);
  // Stop, respectively start again, the manager's listening without touching `listening`;
  // nothing registers them for the application's notifications.
  void appMovedToBackground();
  void appMovedToForeground();

  // No report has been swallowed or passed on yet.
  bool first() const;
  bool listening() const;
  // What the manager answered when listening last started.
  bool was_reachable() const;

  // The domain the process's monitor watches: NOVA_PROVIDER_DOMAIN, else the user-defaults key
  // provider_domain_key, else the host and port of NOVA_GOOGLE_BASE_URL (tests and the demo
  // point Google's services at the loopback service), else the provider's web mail host; port
  // 443 unless the setting names one.
  static std::string provider_domain();
  static constexpr const char* provider_domain_key = "provider_domain";
  static constexpr const char* default_provider_domain = "mail.google.com";

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<nova::NetworkMonitor> manager_;
  bool first_ = true;
  bool listening_ = false;
  bool was_reachable_ = true;
};
