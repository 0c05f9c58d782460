// Running the main queue without a GTK application (tests, tools). In the application GTK runs
// the GLib default main context and the main queue's items run from it; a test on the main
// thread runs that context itself with these helpers.
#pragma once

#include "Platform/Dispatch/Clock.h"

#include <functional>

namespace nova {

// Runs the GLib default main context on the calling thread (the main thread) until nothing is
// left to do at once: every item of the main queue queued so far, and any queued while it ran,
// has run. Returns the number of main-queue items run.
std::size_t drain_main_queue();

// Runs the default main context (blocking between events) until `done` returns true or `timeout`
// of real time has passed. Returns the last value of `done`. Call it on the main thread.
bool run_main_until(const std::function<bool()>& done, Duration timeout = std::chrono::seconds(10));

}  // namespace nova
