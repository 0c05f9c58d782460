// A GCancellable that cancels itself once a time limit has passed, for the synchronous calls into
// other processes (D-Bus services) that must not wait forever. A watcher thread waits on the limit
// or the end of the scope, whichever comes first; the scope's end never waits for the limit.
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace nova {

class CancelAfter {
 public:
  explicit CancelAfter(std::chrono::milliseconds limit);
  ~CancelAfter();
  CancelAfter(const CancelAfter&) = delete;
  CancelAfter& operator=(const CancelAfter&) = delete;

  GCancellable* cancellable() const { return cancellable_; }
  // Whether the limit passed (and so the cancellable was cancelled by it).
  bool expired() const;

 private:
  GCancellable* cancellable_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  bool expired_ = false;
  std::thread watcher_;
};

}  // namespace nova
