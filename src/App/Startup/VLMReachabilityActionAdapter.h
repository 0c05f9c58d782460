// The reachability monitor as the action manager asks for it: its answer, and its reports passed
// on to the manager's listeners (the retry timer ticks as soon as the network comes back). The
// monitor holds the adapter weakly; whoever installs it keeps it.
#pragma once

#include "Actions/Manager/VLMActionReachability.h"
#include "Core/Network/VLMReachability.h"

#include <memory>

class VLMReachabilityActionAdapter : public VLMActionReachability,
                                     public VLMReachabilityProtocol {
 public:
  // An adapter listening to `reachability`, which must outlive it.
  static std::shared_ptr<VLMReachabilityActionAdapter> make(VLMReachability& reachability);
  explicit VLMReachabilityActionAdapter(VLMReachability& reachability) : reachability_(reachability) {}

  bool reachable() const override { return reachability_.reachable(); }
  void add_listener(const std::shared_ptr<VLMActionReachabilityListener>& listener) override { listeners_.add(listener); }
  void reachability_changed(bool reachable) override;

 private:
  VLMReachability& reachability_;
  nova::MulticastDelegate<VLMActionReachabilityListener> listeners_;
};
