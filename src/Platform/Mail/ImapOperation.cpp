/*
 * Carries an operation from start() through the session's queue to its completion, and holds the
 * work of each kind of operation. start() stores the completion and enqueues the operation; the
 * session core calls run() and passes the outcome to finish(), which posts the completion to the
 * callback queue. The mutex guards the state shared between the caller, the worker and the
 * callback queue, and is released before calls into the core or the completion. Operations hold
 * the core weakly, so they may outlive the session.
 */
#include "Platform/Mail/ImapOperation.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Mail/ImapSession.h"
#include "Platform/Mail/detail/ImapConnection.h"
#include "Platform/Mail/detail/SessionCore.h"

#include <cstdint>

namespace nova::mail {
namespace {

// Servers may drop a client that idles for 30 minutes (RFC 2177); IDLE ends a little before.
constexpr std::chrono::seconds longest_idle{28 * 60};

void deliver(const std::shared_ptr<DispatchQueue>& queue, std::function<void()> work) {
  (queue ? queue : ImapSession::default_callback_queue())->async(std::move(work));
}

}  // namespace

// A second call, or a call after cancel(), returns without keeping its completion, which then
// never runs.
void ImapOperation::start(MailCompletion completion) {
  {
    std::lock_guard lock(mutex_);
    if (started_ || cancelled_) return;
    started_ = true;
    completion_ = std::move(completion);
  }
  // The lock is already released here because finish() takes the same non-recursive mutex. A core
  // that is gone and one that refuses the operation end the same way; without a core, the null
  // queue makes deliver() use the default one.
  auto core = core_.lock();
  if (core && core->enqueue(shared_from_this())) return;
  finish(MailError{MailError::Kind::cancelled, "the session was closed"}, core ? core->callback_queue() : nullptr);
}

void ImapOperation::cancel() {
  // Declared outside the locked block so that the completion's captures are destroyed after the
  // mutex is released; their destructors may then call back into this operation.
  MailCompletion dropped;
  {
    std::lock_guard lock(mutex_);
    if (cancelled_) return;
    cancelled_ = true;
    dropped = std::move(completion_);
    completion_ = nullptr;
  }
  if (auto core = core_.lock()) core->cancel(this);
}

bool ImapOperation::is_cancelled() const {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

// Checks for cancellation twice: here, to avoid posting needlessly, and again on the callback
// queue, where a cancel() made in the meantime still wins. The lambda holds a shared pointer, so
// the operation lives until its turn comes.
void ImapOperation::finish(std::optional<MailError> error, const std::shared_ptr<DispatchQueue>& queue) {
  {
    std::lock_guard lock(mutex_);
    if (cancelled_ || !completion_) return;
  }
  deliver(queue, [self = shared_from_this(), error = std::move(error)]() mutable {
    MailCompletion completion;
    {
      std::lock_guard lock(self->mutex_);
      if (self->cancelled_) return;  // cancelled while the completion was on its way
      // Taking the completion out under the lock makes it run at most once. It is called after the
      // lock is released, so it may itself call cancel() or is_cancelled().
      completion = std::move(self->completion_);
      self->completion_ = nullptr;
    }
    if (completion) completion(std::move(error));
  });
}

ImapIdleOperation::ImapIdleOperation(std::weak_ptr<detail::SessionCore> core, std::string folder,
                                     uint32_t last_known_uid)
    : ImapOperation(std::move(core)), folder_(std::move(folder)), last_known_uid_(last_known_uid) {}

// The flag is set before the core is told, so code reacting to the call already sees
// is_interrupted() as true. Nothing here resets it.
void ImapIdleOperation::interrupt_idle() {
  {
    std::lock_guard lock(mutex_);
    interrupted_ = true;
  }
  if (auto session = core()) session->interrupt_idle(this);
}

bool ImapIdleOperation::is_interrupted() const {
  std::lock_guard lock(mutex_);
  return interrupted_;
}

std::optional<MailError> ImapIdleOperation::run(detail::ImapConnection& connection,
                                                const ImapSessionSettings& settings) {
  if (auto error = connection.ensure_signed_in(settings)) return error;
  ImapFolderInfo info;
  if (auto error = connection.select(folder_, &info)) return error;
  // Something arrived after the last message the caller knows of: no need to wait for it.
  if (last_known_uid_ > 0 && info.uid_next > 0 && uint64_t{info.uid_next} > uint64_t{last_known_uid_} + 1) {
    return std::nullopt;
  }
  return connection.idle(longest_idle);
}

ImapFolderInfoOperation::ImapFolderInfoOperation(std::weak_ptr<detail::SessionCore> core, std::string folder)
    : ImapOperation(std::move(core)), folder_(std::move(folder)) {}

std::optional<ImapFolderInfo> ImapFolderInfoOperation::info() const {
  std::lock_guard lock(mutex_);
  return info_;
}

// Works on a local copy and locks only to store it, so info() and cancel() are not held up by the
// network. On failure info_ stays unset.
std::optional<MailError> ImapFolderInfoOperation::run(detail::ImapConnection& connection,
                                                      const ImapSessionSettings& settings) {
  if (auto error = connection.ensure_signed_in(settings)) return error;
  ImapFolderInfo info;
  if (auto error = connection.select(folder_, &info)) return error;
  std::lock_guard lock(mutex_);
  info_ = info;
  return std::nullopt;
}

// Unlike the other operations, it does not call ensure_signed_in(), so it does not sign in merely
// to log out.
std::optional<MailError> ImapDisconnectOperation::run(detail::ImapConnection& connection,
                                                      const ImapSessionSettings&) {
  return connection.logout();
}

}  // namespace nova::mail
