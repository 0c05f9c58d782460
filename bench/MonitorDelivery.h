// What the monitor benchmarks time: from the end of a commit to the delivery of its change set
// (the did-change call on the main queue).
#pragma once

#include "Platform/Data/ListMonitor.h"
#include "Platform/Dispatch/MainQueue.h"

#include <chrono>

struct MonitorDelivery : nova::data::ListMonitorObserver {
  bool done = false;
  void list_did_change(nova::data::ListMonitor&) override { done = true; }

  // Drains the main queue until the next change set has been delivered.
  void wait() {
    while (!done) nova::drain_main_queue();
    done = false;
  }
  // Seconds from now to the delivery of the next change set.
  double time_next() {
    const auto start = std::chrono::steady_clock::now();
    wait();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
};
