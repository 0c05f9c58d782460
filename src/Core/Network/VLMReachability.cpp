#include "Core/Network/VLMReachability.h"

#include "Core/Logging/VLMLog.h"
#include "Platform/System/UserDefaults.h"

#include <cstdlib>

VLMReachability& VLMReachability::shared() {
  static auto* reachability = new VLMReachability(nova::NetworkMonitor::for_domain(provider_domain()));
  return *reachability;
}

std::string VLMReachability::provider_domain() {
  if (const char* named = std::getenv("NOVA_PROVIDER_DOMAIN"); named && *named) return named;
  if (auto stored = nova::UserDefaults::standard().string_for_key(provider_domain_key); stored && !stored->empty()) {
    return *stored;
  }
  if (const char* base = std::getenv("NOVA_GOOGLE_BASE_URL"); base && *base) return base;
  return default_provider_domain;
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
    first_ = true;
  }
  if (previous) previous->set_listener(nullptr);
  if (auto current = this->manager()) current->set_listener([this](bool status) { network_status_changed(status); });
}

bool VLMReachability::reachable() const {
  const auto current = manager();
  return current && current->reachable();
}

void VLMReachability::start_listening() {
  std::shared_ptr<nova::NetworkMonitor> current;
  {
    std::lock_guard lock(mutex_);
    if (listening_) return;
    listening_ = true;
    current = manager_;
  }
  const bool now = current && current->reachable();
  {
    std::lock_guard lock(mutex_);
    was_reachable_ = now;
  }
  if (current) current->start_listening();
}

void VLMReachability::stop_listening() {
  std::shared_ptr<nova::NetworkMonitor> current;
  {
    std::lock_guard lock(mutex_);
    if (!listening_) return;
    listening_ = false;
    current = manager_;
  }
  if (current) current->stop_listening();
}

void VLMReachability::appMovedToBackground() {
  if (auto current = manager()) current->stop_listening();
}

void VLMReachability::appMovedToForeground() {
  if (auto current = manager()) current->start_listening();
}

void VLMReachability::network_status_changed(bool status) {
  // A monitor reports the answer it gives from then on: the report is its current answer.
  const bool now = status;
  {
    std::lock_guard lock(mutex_);
    // Only the first report can be the confirmation; whatever it says, the next ones are news
    // (a first report of "unreachable" must not make the return of the network go unheard).
    const bool confirmation = first_ && was_reachable_ && now;
    first_ = false;
    if (confirmation) return;
  }
  log_verbose(std::string("Network Status Changed: ") + (status ? "reachable" : "not reachable"));
  multi_delegate.invoke([now](VLMReachabilityProtocol& listener) { listener.reachability_changed(now); });
}

bool VLMReachability::first() const {
  std::lock_guard lock(mutex_);
  return first_;
}

bool VLMReachability::listening() const {
  std::lock_guard lock(mutex_);
  return listening_;
}

bool VLMReachability::was_reachable() const {
  std::lock_guard lock(mutex_);
  return was_reachable_;
}
