// The process-wide reachability monitor: whether the network can be reached, and a list of
// listeners (held weakly) told when that changes. The manager is the system's network monitor
// unless one was set (tests set a scripted one); without a manager the network counts as
// unreachable. The manager's first report is not passed on when it says reachable: that is the
// state everyone assumed at launch.
#pragma once

#include "Platform/Dispatch/MulticastDelegate.h"
#include "Platform/System/NetworkMonitor/NetworkMonitor.h"

#include <memory>
#include <mutex>

class VLMReachabilityProtocol {
 public:
  virtual ~VLMReachabilityProtocol() = default;
  virtual void reachability_changed(bool reachable) = 0;
};

class VLMReachability {
 public:
  // Created on first use, over the system's network monitor.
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
  // The manager says the network can be reached (false without a manager).
  bool reachable() const;

 private:
  void manager_reported(bool reachable);

  mutable std::mutex mutex_;
  std::shared_ptr<nova::NetworkMonitor> manager_;
  bool first_report_ = true;
};
