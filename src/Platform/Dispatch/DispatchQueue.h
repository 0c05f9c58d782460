// Dispatch queues: where work items run.
//
// - A serial queue runs its items one at a time, in the order they were queued.
// - A concurrent queue runs its items in parallel (they start in the order queued).
// - The main queue runs its items one at a time on the main thread, inside the GLib default main
//   context (so it serves GTK too); see MainQueue.h for running that context in tests.
// - The global queues are concurrent queues shared by the whole process, one per quality of
//   service.
//
// Serial and concurrent queues share one elastic pool of worker threads: a thread is added
// whenever an item is queued and no worker is idle (up to a generous limit), so an item that
// blocks (for example in `sync` on another queue) does not starve the others. Idle workers leave
// after a while.
//
// Queues are always held through std::shared_ptr; a queued or delayed item keeps its queue alive
// until it has run. Work items must not throw.
#pragma once

#include "Platform/Dispatch/Clock.h"

#include <functional>
#include <memory>
#include <string>

namespace nova {

// How urgent a queue's work is. The label is kept for diagnostics; all qualities share the same
// worker pool.
enum class QualityOfService { background, utility, normal, user_initiated, user_interactive, unspecified };

// A delayed work item that can still be withdrawn.
class ScheduledWork {
 public:
  virtual ~ScheduledWork() = default;
  // Withdraws the item if it has not been handed to its queue yet; returns whether it was.
  virtual bool cancel() = 0;
};

class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
 public:
  enum class Kind { serial, concurrent, main };

  virtual ~DispatchQueue() = default;
  DispatchQueue(const DispatchQueue&) = delete;
  DispatchQueue& operator=(const DispatchQueue&) = delete;

  // A new serial queue with the given label (labels need not be unique).
  static std::shared_ptr<DispatchQueue> serial(std::string label,
                                               QualityOfService qos = QualityOfService::unspecified);
  // A new concurrent queue with the given label.
  static std::shared_ptr<DispatchQueue> concurrent(std::string label,
                                                   QualityOfService qos = QualityOfService::unspecified);
  // The main queue (one per process).
  static std::shared_ptr<DispatchQueue> main();
  // The process-wide concurrent queue of that quality (QualityOfService::unspecified gives the
  // normal one).
  static std::shared_ptr<DispatchQueue> global(QualityOfService qos = QualityOfService::normal);

  const std::string& label() const { return label_; }
  Kind kind() const { return kind_; }
  QualityOfService qos() const { return qos_; }

  // Queues `work` and returns at once.
  virtual void async(std::function<void()> work) = 0;

  // Runs `work` on the queue and waits until it has run. Called from inside the same serial
  // queue (or on the main thread for the main queue) it runs `work` at once instead of waiting
  // for itself. Calling main()->sync from another thread needs the main context to be running.
  // Once the worker threads are stopped (worker_threads::stop) an item of a serial or concurrent
  // queue that has not begun never runs: sync then returns without it.
  virtual void sync(const std::function<void()>& work) = 0;

  // Queues `work` when `delay` has passed on `clock` (Clock::current() when none is given).
  // The returned handle may be dropped; the item runs all the same.
  std::shared_ptr<ScheduledWork> after(Duration delay, std::function<void()> work,
                                       std::shared_ptr<Clock> clock = nullptr);

  // True when the calling thread is running an item of this queue right now (for the main
  // queue: when the calling thread is the main thread).
  virtual bool is_current() const = 0;

  // The label of the queue whose item the calling thread runs, or empty.
  static std::string current_label();

 protected:
  DispatchQueue(std::string label, Kind kind, QualityOfService qos)
      : label_(std::move(label)), kind_(kind), qos_(qos) {}

 private:
  std::string label_;
  Kind kind_;
  QualityOfService qos_;
};

// True on the main thread: the thread that started the process (it owns the GLib default main
// context).
bool is_main_thread();

}  // namespace nova
