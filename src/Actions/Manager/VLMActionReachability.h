// What the action manager asks of the network reachability monitor: whether a monitor exists
// and reports the network reachable, and a list of listeners (held weakly) told when that
// changes. The shell's reachability monitor installs an adapter of itself with
// VLMActionManager::set_reachability; until then none is installed and the retry ticks fetch
// nothing.
#pragma once

#include "Platform/Dispatch/MulticastDelegate.h"

#include <memory>

class VLMActionReachabilityListener {
 public:
  virtual ~VLMActionReachabilityListener() = default;
  virtual void reachability_changed(bool reachable) = 0;
};

class VLMActionReachability {
 public:
  virtual ~VLMActionReachability() = default;
  // True when a monitor exists and reports the network reachable. Any thread.
  virtual bool reachable() const = 0;
  // Adds a listener (kept weakly; adding it twice keeps one entry).
  virtual void add_listener(const std::shared_ptr<VLMActionReachabilityListener>& listener) = 0;
};

// A monitor whose answer is set by hand: the scripted reachability of tests, and the stand-in
// that reports the network reachable until the shell's monitor is installed.
class VLMSettableActionReachability : public VLMActionReachability {
 public:
  explicit VLMSettableActionReachability(bool reachable) : reachable_(reachable) {}

  bool reachable() const override { return reachable_.load(); }
  void add_listener(const std::shared_ptr<VLMActionReachabilityListener>& listener) override { listeners_.add(listener); }
  // Sets the answer and tells the listeners when it changed.
  void set_reachable(bool reachable) {
    if (reachable_.exchange(reachable) == reachable) return;
    listeners_.invoke([reachable](VLMActionReachabilityListener& listener) { listener.reachability_changed(reachable); });
  }

 private:
  std::atomic<bool> reachable_;
  nova::MulticastDelegate<VLMActionReachabilityListener> listeners_;
};
