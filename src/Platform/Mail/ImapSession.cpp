/*
 * Gives callers a thin front to a shared session core, which does the queueing and the work. The
 * operations made here are only tied to the core; they join its queue when their own start() is
 * called.
 */
#include "Platform/Mail/ImapSession.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Mail/detail/SessionCore.h"

namespace nova::mail {

ImapSession::ImapSession(ImapSessionSettings settings)
    : core_(std::make_shared<detail::SessionCore>(std::move(settings))) {}

// Stops the core explicitly instead of relying on the last reference, because an operation may be
// holding a temporary one at that moment.
ImapSession::~ImapSession() { core_->stop(); }

const ImapSessionSettings& ImapSession::settings() const { return core_->settings(); }

void ImapSession::set_callback_queue(std::shared_ptr<DispatchQueue> queue) { core_->set_callback_queue(std::move(queue)); }

// The queue is made on first use; initialization of a local static is thread-safe, so concurrent
// first callers get the same queue.
std::shared_ptr<DispatchQueue> ImapSession::default_callback_queue() {
  static const std::shared_ptr<DispatchQueue> queue = DispatchQueue::serial("nova.mail.callbacks");
  return queue;
}

std::shared_ptr<ImapIdleOperation> ImapSession::idle_operation(const std::string& folder, uint32_t last_known_uid) {
  return std::make_shared<ImapIdleOperation>(core_, folder, last_known_uid);
}

std::shared_ptr<ImapFolderInfoOperation> ImapSession::folder_info_operation(const std::string& folder) {
  return std::make_shared<ImapFolderInfoOperation>(core_, folder);
}

std::shared_ptr<ImapDisconnectOperation> ImapSession::disconnect_operation() {
  return std::make_shared<ImapDisconnectOperation>(core_);
}

void ImapSession::cancel_all_operations() { core_->cancel_all(); }

}  // namespace nova::mail
