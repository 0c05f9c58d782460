/*
 * Runs one watcher thread per object, which sleeps until the destructor sets done_ or the limit
 * passes.
 */
#include "Platform/System/AddressBook/CancelAfter.h"

namespace nova {

CancelAfter::CancelAfter(std::chrono::milliseconds limit) : cancellable_(g_cancellable_new()) {
  watcher_ = std::thread([this, limit] {
    std::unique_lock lock(mutex_);
    if (wake_.wait_for(lock, limit, [this] { return done_; })) return;
    // Set before cancelling, so that a caller whose call ends by the cancellation already finds
    // expired() true.
    expired_ = true;
    lock.unlock();
    g_cancellable_cancel(cancellable_);
  });
}

CancelAfter::~CancelAfter() {
  {
    std::lock_guard lock(mutex_);
    done_ = true;
  }
  wake_.notify_all();
  watcher_.join();
  g_object_unref(cancellable_);
}

bool CancelAfter::expired() const {
  std::lock_guard lock(mutex_);
  return expired_;
}

}  // namespace nova
