// The shared inside of an IMAP session: its queue of operations, the worker thread that runs
// them one at a time, and the connection they share.
#pragma once

#include "Platform/Mail/ImapOperation.h"
#include "Platform/Mail/ImapSessionSettings.h"
#include "Platform/Mail/detail/ImapConnection.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace nova {
class DispatchQueue;
}

namespace nova::mail::detail {

class SessionCore : public std::enable_shared_from_this<SessionCore> {
 public:
  explicit SessionCore(ImapSessionSettings settings);
  ~SessionCore();

  const ImapSessionSettings& settings() const { return settings_; }
  void set_callback_queue(std::shared_ptr<DispatchQueue> queue);
  std::shared_ptr<DispatchQueue> callback_queue() const;

  // False when the session has ended: the operation is not queued.
  bool enqueue(std::shared_ptr<ImapOperation> operation);
  void cancel(ImapOperation* operation);
  void interrupt_idle(ImapOperation* operation);
  void cancel_all();
  // Cancels everything, drops the connection and joins the worker.
  void stop();

 private:
  void run_worker();
  // Marks an operation cancelled and hands back its completion, to be dropped once the mutex is
  // released (it may hold the last reference to the session).
  MailCompletion cancel_locked(ImapOperation* operation);

  const ImapSessionSettings settings_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<ImapOperation>> queue_;
  std::shared_ptr<ImapOperation> running_;
  std::shared_ptr<DispatchQueue> callback_queue_;
  bool stopping_ = false;
  std::thread worker_;
  ImapConnection connection_;
};

}  // namespace nova::mail::detail
