/*
 * Winds down the network client and the worker threads in two waits that share one deadline. Both
 * waits keep the main context running, because a worker may itself be waiting for the main thread.
 */
#include "App/Quit/VLMWorkersStop.h"

#include "Core/Logging/VLMLog.h"
#include "Platform/Dispatch/WorkerThreads.h"
#include "Platform/Net/HttpClient.h"

#include <glib.h>

#include <functional>
#include <string>
#include <thread>

namespace {

using Deadline = std::chrono::steady_clock::time_point;

// Serves the main context's ready sources until `done`, or until the deadline has passed.
bool serve_main_until(const std::function<bool()>& done, Deadline deadline) {
  GMainContext* context = g_main_context_default();
  while (!done()) {
    // Tested after `done`, so a condition that already holds succeeds even when the deadline has
    // passed.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // The iteration does not block; the short sleep keeps an idle wait from spinning while both
    // conditions are still rechecked often.
    if (!g_main_context_iteration(context, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace

bool vlm_stop_workers(std::chrono::milliseconds cap) {
  const Deadline deadline = std::chrono::steady_clock::now() + cap;
  nova::net::HttpClient& network = nova::net::HttpClient::shared();
  network.close();
  const bool idle = serve_main_until([&] { return network.closed() && nova::worker_threads::idle(); }, deadline);
  nova::worker_threads::stop();
  // Only the time left over remains here: with a cap of 5000 ms and 3000 spent on going idle,
  // 2000. The threads are stopped even if the first wait ran out.
  const bool joined = serve_main_until([] { return nova::worker_threads::join_ended(); }, deadline);
  if (!joined) {
    log_error("quit: a worker thread is still busy after " + std::to_string(cap.count()) + " ms");
    return false;
  }
  if (!idle) log_warn("quit: work still queued when the worker threads stopped");
  log_info("quit: worker threads joined");
  return true;
}
