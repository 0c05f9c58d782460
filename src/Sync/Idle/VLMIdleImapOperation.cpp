#include "Sync/Idle/VLMIdleImapOperation.h"

#include "Accounts/Google/VLMGmailUtility.h"
#include "Accounts/Google/VLMGoogleAuthorizationArchive.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"
#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Sync/Idle/VLMImapIdleSession.h"

VLMIdleImapOperation::~VLMIdleImapOperation() {
  // What a cancel has not taken down yet goes now, on the session's queue.
  if (session_) {
    auto session = std::move(session_);
    auto idle = std::move(idle_operation_);
    session->callback_queue()->async([session, idle] { disconnect_now(session, idle); });
  }
}

VLMIdleSessionFactory VLMIdleImapOperation::session_factory() const {
  if (services_.make_session) return services_.make_session;
  return &VLMImapIdleSession::make;
}

VLMIdleImapOperation::Phase VLMIdleImapOperation::phase() const {
  std::lock_guard lock(mutex_);
  return phase_;
}

std::shared_ptr<VLMIdleSession> VLMIdleImapOperation::session() const {
  std::lock_guard lock(mutex_);
  return session_;
}

std::string VLMIdleImapOperation::mail() const { return account_shadow ? account_shadow->mail : std::string(); }

void VLMIdleImapOperation::execute() { connect(); }

void VLMIdleImapOperation::connect() {
  if (!account_shadow) {
    fail(VLMError(data_error::missing_account));
    return;
  }
  const VLMIdleSessionFactory make = session_factory();
  if (account_shadow->account_typex != account_type::gmail) {
    std::shared_ptr<VLMIdleSession> session = make(account_shadow->account_typex, account_shadow->mail, account_shadow->pswd);
    {
      std::lock_guard lock(mutex_);
      if (cancel_requested_) return;
      session_ = session;
    }
    idle(account_shadow, session, 0);
    return;
  }
  std::shared_ptr<nova::google::GoogleAuthorization> authorization;
  try {
    authorization = VLMGoogleAuthorizationArchive::unarchive(account_shadow->tokenData);
  } catch (const VLMError& error) {
    fail(error);
    return;
  }
  if (!authorization) {
    fail(VLMError(gmail_error::missing_service));
    return;
  }
  {
    std::lock_guard lock(mutex_);
    authorization_ = authorization;
    phase_ = Phase::connecting;
  }
  std::weak_ptr<VLMBaseOperation> weak = shared_operation();
  authorization->access_token([weak](std::optional<std::string> token, std::optional<nova::google::GoogleError> error) {
    auto self = std::static_pointer_cast<VLMIdleImapOperation>(weak.lock());
    if (!self) return;
    std::optional<VLMError> failure;
    if (error) failure = VLMGmailUtility::error_of(*error);
    self->tokens_ready(std::move(token), std::nullopt, std::move(failure));
  });
}

void VLMIdleImapOperation::tokens_ready(std::optional<std::string> access_token, std::optional<std::string>,
                                        std::optional<VLMError> error) {
  if (error) {
    fail(*error);
    return;
  }
  const VLMIdleSessionFactory make = session_factory();
  std::shared_ptr<VLMIdleSession> session =
      make(account_shadow->account_typex, account_shadow->mail, access_token.value_or(std::string()));
  {
    std::lock_guard lock(mutex_);
    if (cancel_requested_) return;
    session_ = session;
    access_token_ = access_token.value_or(std::string());
  }
  idle(account_shadow, session, 0);
}

void VLMIdleImapOperation::idle(const std::shared_ptr<VLMAccountShadow>&, const std::shared_ptr<VLMIdleSession>& session,
                                std::uint32_t last_known_uid) {
  std::shared_ptr<VLMIdleSession::IdleOperation> operation;
  {
    std::lock_guard lock(mutex_);
    if (cancel_requested_ || !session) return;
    operation = session->idle_operation(folder_id, last_known_uid);
    if (operation) {
      idle_operation_ = operation;
      phase_ = Phase::idling;
    }
  }
  if (!operation) {
    fail(VLMError(imap_error::missing_idle_op));
    return;
  }
  std::weak_ptr<VLMBaseOperation> weak = shared_operation();
  operation->start([weak](std::optional<VLMError> error) {
    if (auto self = std::static_pointer_cast<VLMIdleImapOperation>(weak.lock())) self->idle_completed(std::move(error));
  });
}

void VLMIdleImapOperation::idle_completed(std::optional<VLMError> error) {
  std::unique_lock lock(mutex_);
  if (cancel_requested_) return;
  if (error) {
    phase_ = Phase::failing;
    failure_ = error;
    // A refused token is not handed out again: the next attempt refreshes it first.
    if (authorization_ && VLMImapIdleSession::is_authentication_error(*error)) {
      authorization_->token_rejected(access_token_);
    }
    lock.unlock();
    later(failure_delay, &VLMIdleImapOperation::finish_failed);
    return;
  }
  phase_ = Phase::waiting;
  // Told while the lock is held, so that a cancel either comes before (no refresh) or after.
  if (auto manager = idle_event_delegate.lock()) manager->idle_woke_up(mail());
  lock.unlock();
  later(rearm_delay, &VLMIdleImapOperation::rearm);
}

void VLMIdleImapOperation::later(std::chrono::seconds delay, void (VLMIdleImapOperation::*step)()) {
  std::weak_ptr<VLMBaseOperation> weak = shared_operation();
  nova::DispatchQueue::main()->after(
      delay,
      [weak, step] {
        if (auto self = std::static_pointer_cast<VLMIdleImapOperation>(weak.lock())) ((*self).*step)();
      },
      services_.clock);
}

void VLMIdleImapOperation::rearm() {
  std::shared_ptr<VLMIdleSession> session;
  {
    std::lock_guard lock(mutex_);
    if (cancel_requested_) return;
    session = session_;
  }
  idle(account_shadow, session, 0);
}

void VLMIdleImapOperation::finish_failed() {
  std::optional<VLMError> error;
  {
    std::lock_guard lock(mutex_);
    if (cancel_requested_) return;
    error = failure_;
  }
  if (error) fail(*error);
}

void VLMIdleImapOperation::fail(const VLMError& error) {
  if (auto manager = idle_event_delegate.lock()) manager->idle_failed(mail(), error);
  finish(VLMValue(), error);
}

bool VLMIdleImapOperation::cancel_requested() const {
  std::lock_guard lock(mutex_);
  return cancel_requested_;
}

void VLMIdleImapOperation::disconnect() {
  std::shared_ptr<VLMIdleSession> session;
  std::shared_ptr<VLMIdleSession::IdleOperation> idle;
  {
    std::lock_guard lock(mutex_);
    session = std::move(session_);
    idle = std::move(idle_operation_);
  }
  disconnect_now(session, idle);
}

void VLMIdleImapOperation::disconnect_now(const std::shared_ptr<VLMIdleSession>& session,
                                          const std::shared_ptr<VLMIdleSession::IdleOperation>& idle) {
  if (idle) {
    // Cancelled before it is interrupted: an interrupt alone would let the session's worker run
    // a queued command to its end first.
    idle->cancel();
    idle->interrupt_idle();
  }
  if (session) {
    session->cancel_all_operations();
    session->disconnect([](std::optional<VLMError> error) {
      if (error) ::log_verbose("disconnectOperation " + error->text());
    });
  }
}

void VLMIdleImapOperation::cancel_operation(bool finish) {
  std::shared_ptr<VLMIdleSession> session;
  {
    std::lock_guard lock(mutex_);
    if (cancel_requested_) return;
    cancel_requested_ = true;
    phase_ = Phase::cancelled;
    session = session_;
  }
  VLMOperationPtr self = shared_operation();
  if (!session || !self) {
    disconnect();
    VLMBaseOperation::cancel_operation(finish);
    return;
  }
  session->callback_queue()->async([self, finish] {
    auto& operation = static_cast<VLMIdleImapOperation&>(*self);
    operation.disconnect();
    operation.VLMBaseOperation::cancel_operation(finish);
  });
}
