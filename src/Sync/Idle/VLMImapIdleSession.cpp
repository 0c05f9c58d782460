#include "Sync/Idle/VLMImapIdleSession.h"

#include "Accounts/Imap/VLMImapUtility.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Mail/ImapSession.h"

namespace {

class ImapIdle : public VLMIdleSession::IdleOperation {
 public:
  explicit ImapIdle(std::shared_ptr<nova::mail::ImapIdleOperation> idle) : idle_(std::move(idle)) {}
  void start(VLMIdleSession::Completion completion) override {
    idle_->start([completion = std::move(completion)](std::optional<nova::mail::MailError> error) {
      completion(VLMImapIdleSession::error_of(error));
    });
  }
  void interrupt_idle() override { idle_->interrupt_idle(); }
  void cancel() override { idle_->cancel(); }

 private:
  std::shared_ptr<nova::mail::ImapIdleOperation> idle_;
};

}  // namespace

std::shared_ptr<VLMIdleSession> VLMImapIdleSession::make(account_type type, const std::string& user,
                                                         const std::string& secret) {
  return std::make_shared<VLMImapIdleSession>(VLMImapUtility::make_session(type, user, secret));
}

VLMImapIdleSession::VLMImapIdleSession(std::shared_ptr<nova::mail::ImapSession> session)
    : session_(std::move(session)), queue_(nova::DispatchQueue::serial("idle_session")) {
  session_->set_callback_queue(queue_);
}

std::shared_ptr<VLMIdleSession::IdleOperation> VLMImapIdleSession::idle_operation(const std::string& folder,
                                                                                  std::uint32_t last_known_uid) {
  auto idle = session_->idle_operation(folder, last_known_uid);
  if (!idle) return nullptr;
  return std::make_shared<ImapIdle>(std::move(idle));
}

void VLMImapIdleSession::cancel_all_operations() { session_->cancel_all_operations(); }

void VLMImapIdleSession::disconnect(Completion completion) {
  session_->disconnect_operation()->start([completion = std::move(completion)](std::optional<nova::mail::MailError> error) {
    if (completion) completion(error_of(error));
  });
}

VLMError VLMImapIdleSession::error_of(const nova::mail::MailError& error) {
  return VLMError::foreign(error_domain, static_cast<int>(error.kind), error.text());
}

std::optional<VLMError> VLMImapIdleSession::error_of(const std::optional<nova::mail::MailError>& error) {
  if (!error) return std::nullopt;
  return error_of(*error);
}

bool VLMImapIdleSession::is_authentication_error(const VLMError& error) {
  return error.is_foreign() && error.domain() == error_domain &&
         error.code() == static_cast<int>(nova::mail::MailError::Kind::authentication);
}
