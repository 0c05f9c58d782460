// The process's life cycle: the two flags of the quit sequence, and the machine's sleep,
// power-off and wake turned into steps run for every listener (held weakly):
//   power-off  "systemWillPowerOff"  the listener's reachability monitor stopped
//   sleep      "receiveSleepNote"    the same
//   wake       "receiveWakeNote"     the monitor started, then the listener's inbox refresh
// Each event logs its line once, then runs its step once per listener. start() connects to the
// system's power events (once; they stay connected for the life of the process). Main thread.
#pragma once

#include "App/LifeCycle/VLMAppLifeCycleProtocol.h"
#include "Platform/Dispatch/MulticastDelegate.h"

#include <atomic>
#include <memory>

namespace nova {
class PowerEvents;
}

class VLMAppLifeCycle {
 public:
  static VLMAppLifeCycle& shared();
  VLMAppLifeCycle();
  virtual ~VLMAppLifeCycle();

  std::atomic<bool> terminating{false};
  std::atomic<bool> dirty_close{false};
  nova::MulticastDelegate<VLMAppLifeCycleProtocol> life_cycle_multi_delegatex;

  // Connects the power events of `events` (null: the system's logind) to the three steps.
  virtual void start(nova::PowerEvents* events = nullptr);

  void will_power_off();
  void will_sleep();
  void did_wake();

 private:
  void stop_reachability(const char* line);

  bool started_ = false;
  std::unique_ptr<nova::PowerEvents> own_events_;
};
