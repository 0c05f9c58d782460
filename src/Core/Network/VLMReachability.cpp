#include "Core/Network/VLMReachability.h"

VLMReachability& VLMReachability::shared() {
  static auto* reachability = new VLMReachability(nova::NetworkMonitor::system());
  return *reachability;
}

VLMReachability::VLMReachability(std::shared_ptr<nova::NetworkMonitor> manager) { set_manager(std::move(manager)); }

VLMReachability::~VLMReachability() { set_manager(nullptr); }

std::shared_ptr<nova::NetworkMonitor> VLMReachability::manager() const {
  std::lock_guard lock(mutex_);
  return manager_;
}

void VLMReachability::set_manager(std::shared_ptr<nova::NetworkMonitor> manager) {
  std::shared_ptr<nova::NetworkMonitor> previous;
  {
    std::lock_guard lock(mutex_);
    previous = std::move(manager_);
    manager_ = std::move(manager);
    first_report_ = true;
  }
  if (previous) previous->set_listener(nullptr);
  if (auto current = this->manager()) current->set_listener([this](bool reachable) { manager_reported(reachable); });
}

bool VLMReachability::reachable() const {
  const auto current = manager();
  return current && current->reachable();
}

void VLMReachability::manager_reported(bool reachable) {
  {
    std::lock_guard lock(mutex_);
    const bool first = first_report_;
    first_report_ = false;
    if (first && reachable) return;
  }
  multi_delegate.invoke([reachable](VLMReachabilityProtocol& listener) { listener.reachability_changed(reachable); });
}
