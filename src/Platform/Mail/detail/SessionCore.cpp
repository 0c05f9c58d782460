#include "Platform/Mail/detail/SessionCore.h"

#include "Platform/Dispatch/DispatchQueue.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <vector>

namespace nova::mail::detail {
namespace {

// A write to a socket that was shut down raises SIGPIPE in the writing thread; the worker
// takes the EPIPE error instead.
void block_sigpipe() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// Errors after which the connection cannot be trusted for another command.
bool leaves_connection_unusable(const std::optional<MailError>& error) {
  return error && error->kind != MailError::Kind::folder && error->kind != MailError::Kind::unsupported;
}

}  // namespace

SessionCore::SessionCore(ImapSessionSettings settings) : settings_(std::move(settings)) {}

SessionCore::~SessionCore() {
  // The worker holds a reference to the core while it runs, so it has ended or been left to end.
  if (worker_.joinable()) worker_.detach();
}

void SessionCore::set_callback_queue(std::shared_ptr<DispatchQueue> queue) {
  std::lock_guard lock(mutex_);
  callback_queue_ = std::move(queue);
}

std::shared_ptr<DispatchQueue> SessionCore::callback_queue() const {
  std::lock_guard lock(mutex_);
  return callback_queue_;
}

bool SessionCore::enqueue(std::shared_ptr<ImapOperation> operation) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    queue_.push_back(std::move(operation));
    if (!worker_.joinable()) worker_ = std::thread([self = shared_from_this()] { self->run_worker(); });
  }
  wake_.notify_one();
  return true;
}

MailCompletion SessionCore::cancel_locked(ImapOperation* operation) {
  MailCompletion dropped;
  {
    std::lock_guard op_lock(operation->mutex_);
    operation->cancelled_ = true;
    dropped = std::move(operation->completion_);
    operation->completion_ = nullptr;
  }
  auto queued = std::find_if(queue_.begin(), queue_.end(), [&](const auto& op) { return op.get() == operation; });
  if (queued != queue_.end()) queue_.erase(queued);
  if (running_.get() == operation) connection_.abort();
  return dropped;
}

void SessionCore::cancel(ImapOperation* operation) {
  MailCompletion dropped;
  std::lock_guard lock(mutex_);
  dropped = cancel_locked(operation);
  // `dropped` goes after the lock: declared before it.
}

void SessionCore::interrupt_idle(ImapOperation* operation) {
  std::lock_guard lock(mutex_);
  if (running_.get() == operation) connection_.interrupt_idle();
}

void SessionCore::cancel_all() {
  std::vector<MailCompletion> dropped;
  std::vector<std::shared_ptr<ImapOperation>> operations;
  std::lock_guard lock(mutex_);
  operations.assign(queue_.begin(), queue_.end());
  if (running_) operations.push_back(running_);
  for (const auto& operation : operations) dropped.push_back(cancel_locked(operation.get()));
}

void SessionCore::stop() {
  {
    std::vector<MailCompletion> dropped;
    std::vector<std::shared_ptr<ImapOperation>> operations;
    std::lock_guard lock(mutex_);
    stopping_ = true;
    operations.assign(queue_.begin(), queue_.end());
    if (running_) operations.push_back(running_);
    for (const auto& operation : operations) dropped.push_back(cancel_locked(operation.get()));
    connection_.abort();
  }
  wake_.notify_all();
  if (!worker_.joinable()) return;
  if (worker_.get_id() == std::this_thread::get_id()) {
    worker_.detach();
  } else {
    worker_.join();
  }
}

void SessionCore::run_worker() {
  block_sigpipe();
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (stopping_) break;
    std::shared_ptr<ImapOperation> operation = std::move(queue_.front());
    queue_.pop_front();
    running_ = operation;
    auto* idle = dynamic_cast<ImapIdleOperation*>(operation.get());
    connection_.reset_interrupt(idle && idle->is_interrupted());
    auto callbacks = callback_queue_;
    lock.unlock();

    std::optional<MailError> error = operation->run(connection_, settings_);

    lock.lock();
    running_.reset();
    const bool broken = connection_.aborted() || leaves_connection_unusable(error);
    lock.unlock();
    if (broken) connection_.close();
    operation->finish(std::move(error), callbacks);
    operation.reset();
    lock.lock();
  }
  lock.unlock();
  connection_.close();
}

}  // namespace nova::mail::detail
