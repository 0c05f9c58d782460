// The last step of Nova's process, once the main loop has returned (or whatever else ended the
// run): no worker thread is left at work, the store's file is closed, and the process ends.
//   1. The network ends: transfers under way are cancelled and none starts (their operations end
//      with the cancelled error), so that no worker waits on a server.
//   2. The worker threads run what they still have (the main context is served meanwhile, for
//      the work that hops there) until none is busy, at most vlm_exit_worker_cap; then they are
//      stopped and joined, the HTTP client's transfer thread too.
//   3. The store that VLMProcessEnd let go (vlm_close_store_at_exit) is closed: its log is
//      checkpointed into the file and cut to nothing, its connections closed. When a worker is
//      still busy after the cap, the store is left open (the log is replayed at the next open),
//      since closing it under that worker could lose its transaction.
//   4. The user defaults that changed are written, every log line goes to the log files,
//      standard output and error are flushed, and the process ends with `status` without static
//      destructors (threads of libraries, such as GLib's, WebKit's, the system clock's or an IMAP
//      session's, may still be there, and the singletons they use must stay).
#pragma once

#include <chrono>
#include <memory>

namespace nova::data {
class Stack;
}

// How long the workers may take to finish what they run before they are stopped.
inline constexpr std::chrono::seconds vlm_exit_worker_cap{10};

// Keeps the stack for step 3 (replacing one kept before).
void vlm_close_store_at_exit(std::shared_ptr<nova::data::Stack> stack);

[[noreturn]] void vlm_exit_process(int status);
