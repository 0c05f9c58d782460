/*
 * Forwards each call to the one shared WorkerPool, which keeps the state and the lock.
 */
#include "Platform/Dispatch/WorkerThreads.h"

#include "Platform/Dispatch/detail/WorkerPool.h"

namespace nova::worker_threads {

bool idle() { return detail::WorkerPool::shared().idle(); }

void stop() { detail::WorkerPool::shared().stop(); }

bool join_ended() { return detail::WorkerPool::shared().join_left(); }

}  // namespace nova::worker_threads
