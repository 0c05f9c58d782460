// A listener of the machine's sleep, power-off and wake (the application delegate). The steps
// run for it are fixed by VLMAppLifeCycle: its reachability monitor stopped on sleep and
// power-off; on wake the monitor started, then a refresh of every inbox.
#pragma once

class VLMReachability;

class VLMAppLifeCycleProtocol {
 public:
  virtual ~VLMAppLifeCycleProtocol() = default;
  virtual VLMReachability& life_cycle_reachability() = 0;
  virtual void app_del_refresh_inboxes() = 0;
};
