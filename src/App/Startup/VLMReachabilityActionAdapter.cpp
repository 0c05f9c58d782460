/*
 * Links the reachability monitor to the action manager's listeners by passing each change on.
 */
#include "App/Startup/VLMReachabilityActionAdapter.h"

std::shared_ptr<VLMReachabilityActionAdapter> VLMReachabilityActionAdapter::make(VLMReachability& reachability) {
  auto adapter = std::make_shared<VLMReachabilityActionAdapter>(reachability);
  // Registering takes a shared pointer to the adapter, which its constructor cannot provide; one
  // built directly hears no changes.
  reachability.multi_delegate.add(adapter);
  return adapter;
}

void VLMReachabilityActionAdapter::reachability_changed(bool reachable) {
  listeners_.invoke([reachable](VLMActionReachabilityListener& listener) { listener.reachability_changed(reachable); });
}
