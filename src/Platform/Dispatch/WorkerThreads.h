// The worker threads behind every serial and concurrent queue (the global ones included), as the
// process's last step sees them: it waits until they have nothing to do, stops them (from then
// on no item of those queues runs, queued or not) and joins them. The main queue is not one of
// them. Any thread.
#pragma once

namespace nova::worker_threads {

// No item waits and none runs.
bool idle();
// Stops them: waiting items are let go unrun, and so is every item queued later; each worker
// ends once the item it runs has run. A sync on a serial or concurrent queue whose item has not
// begun by then returns without it. Returns at once.
void stop();
// Joins the workers that have ended; true once none is left (after stop()).
bool join_ended();

}  // namespace nova::worker_threads
