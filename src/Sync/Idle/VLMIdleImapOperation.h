// One account's IMAP IDLE on its inbox, kept by VLMIdleManager. It connects (for a Gmail
// account with a fresh access token from the account's stored authorization, whose token grant
// it shares with the account's other services), issues IDLE on `folder_id`, and after every
// wake-up tells its manager (which refreshes the inbox) and issues IDLE again one second later
// on the same session. An IDLE that ends with an error finishes the operation two seconds
// later; otherwise it runs until cancelled.
//
// Threads: the connection starts on the queue's thread, the IDLE completions come on the
// session's callback queue, the delayed steps run on the main queue (on the given clock). A
// cancel marks the operation at once and then, on the session's callback queue, disconnects
// and finishes it; a wake-up checks the mark there under the same lock, so a completion that
// is already on its way when the cancel comes neither refreshes nor issues IDLE again.
#pragma once

#include "Core/Operations/VLMBaseOperation.h"
#include "Store/Shadows/VLMAccountShadow.h"
#include "Sync/Idle/VLMIdleImapEventProtocol.h"
#include "Sync/Idle/VLMIdleSession.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace nova {
class Clock;
}
namespace nova::google {
class GoogleAuthorization;
}

class VLMIdleImapOperation : public VLMBaseOperation {
 public:
  // Where the operation's steps go; absent ones are the product's (VLMImapIdleSession::make,
  // Clock::current()).
  struct Services {
    VLMIdleSessionFactory make_session;
    std::shared_ptr<nova::Clock> clock;
  };
  // Where the operation stands (diagnostics and tests).
  enum class Phase { ready, connecting, idling, waiting, failing, cancelled };

  static constexpr std::chrono::seconds rearm_delay{1};
  static constexpr std::chrono::seconds failure_delay{2};

  VLMIdleImapOperation() = default;
  explicit VLMIdleImapOperation(Services services) : services_(std::move(services)) {}
  ~VLMIdleImapOperation() override;

  std::shared_ptr<VLMAccountShadow> account_shadow;
  std::string folder_id = "INBOX";
  std::weak_ptr<VLMIdleImapEventProtocol> idle_event_delegate;

  void execute() override;
  virtual void connect();
  virtual void idle(const std::shared_ptr<VLMAccountShadow>& shadow, const std::shared_ptr<VLMIdleSession>& session,
                    std::uint32_t last_known_uid);
  // On the session's callback queue: cancel and interrupt the IDLE, cancel every operation of
  // the session and start its disconnect (its error is logged, verbose, "disconnectOperation ").
  virtual void disconnect();
  // The platform cancel: marked at once, disconnected and finished on the callback queue.
  void cancel_operation(bool finish) override;

  void tokens_ready(std::optional<std::string> access_token, std::optional<std::string> identity_token,
                    std::optional<VLMError> error);
  void idle_completed(std::optional<VLMError> error);

  // True once a cancel has come (the operation finishes a little later).
  bool cancel_requested() const;
  Phase phase() const;
  std::shared_ptr<VLMIdleSession> session() const;
  // The mail of the shadow (empty without one).
  std::string mail() const;

 private:
  VLMIdleSessionFactory session_factory() const;
  // The delayed step on the main queue, holding the operation weakly.
  void later(std::chrono::seconds delay, void (VLMIdleImapOperation::*step)());
  void rearm();
  void finish_failed();
  // Tells the manager of the failed attempt, then finishes with the error.
  void fail(const VLMError& error);
  static void disconnect_now(const std::shared_ptr<VLMIdleSession>& session,
                             const std::shared_ptr<VLMIdleSession::IdleOperation>& idle);

  Services services_;
  mutable std::mutex mutex_;
  bool cancel_requested_ = false;
  Phase phase_ = Phase::ready;
  std::shared_ptr<VLMIdleSession> session_;
  std::shared_ptr<VLMIdleSession::IdleOperation> idle_operation_;
  std::shared_ptr<nova::google::GoogleAuthorization> authorization_;
  std::string access_token_;
  std::optional<VLMError> failure_;
};
