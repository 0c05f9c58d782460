// The end of the process's own threads before it exits (vlm_exit_process): the shared HTTP
// client is closed, so that no worker waits on a server; the worker threads of the dispatch
// queues go on until none is busy, then are stopped and joined; then the HTTP client's transfer
// thread is joined. While it waits, the main context is served (work hops there, and a worker
// may wait for the main queue). At most `cap` in all. Main thread.
#pragma once

#include <chrono>

// True once every worker is joined; false when one was still busy after `cap` (logged).
bool vlm_stop_workers(std::chrono::milliseconds cap);
