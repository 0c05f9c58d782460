/*
 * Routes the system's power events to the registered listeners. start hands three lambdas to the
 * event source; sleep and power-off share stop_reachability and differ only in the logged line,
 * while waking restarts what they stopped. The lambdas hold a bare this, so the object has to
 * outlive their use.
 */
#include "App/LifeCycle/VLMAppLifeCycle.h"

#include "Core/Logging/VLMLog.h"
#include "Core/Network/VLMReachability.h"
#include "Platform/System/PowerEvents.h"

VLMAppLifeCycle& VLMAppLifeCycle::shared() {
  // Allocated once and never deleted, so a callback holding this stays valid during static
  // destruction at exit.
  static VLMAppLifeCycle* life_cycle = new VLMAppLifeCycle();
  return *life_cycle;
}

VLMAppLifeCycle::VLMAppLifeCycle() = default;
VLMAppLifeCycle::~VLMAppLifeCycle() = default;

void VLMAppLifeCycle::start(nova::PowerEvents* events) {
  if (started_) return;
  // A second call returns above, even when it brings a different event source.
  started_ = true;
  if (!events) {
    // The member keeps the logind source alive after start returns; a source passed in stays with
    // the caller.
    own_events_ = nova::PowerEvents::logind();
    events = own_events_.get();
  }
  events->listen({
      .will_sleep = [this] { will_sleep(); },
      .did_wake = [this] { did_wake(); },
      .will_power_off = [this] { will_power_off(); },
  });
}

void VLMAppLifeCycle::stop_reachability(const char* line) {
  log_verbose(line);
  life_cycle_multi_delegatex.invoke(
      [](VLMAppLifeCycleProtocol& listener) { listener.life_cycle_reachability().stop_listening(); });
}

void VLMAppLifeCycle::will_power_off() { stop_reachability("systemWillPowerOff"); }

void VLMAppLifeCycle::will_sleep() { stop_reachability("receiveSleepNote"); }

void VLMAppLifeCycle::did_wake() {
  log_verbose("receiveWakeNote");
  life_cycle_multi_delegatex.invoke([](VLMAppLifeCycleProtocol& listener) {
    listener.life_cycle_reachability().start_listening();
    listener.app_del_refresh_inboxes();
  });
}
