// The product's IDLE session: an IMAP session made by VLMImapUtility::make_session, with a
// serial callback queue of its own. The mail library's errors become foreign errors of the
// domain "nova.mail" whose code is the failure's kind.
#pragma once

#include "Platform/Mail/MailError.h"
#include "Sync/Idle/VLMIdleSession.h"

#include <memory>

namespace nova::mail {
class ImapSession;
}

class VLMImapIdleSession : public VLMIdleSession {
 public:
  static constexpr const char* error_domain = "nova.mail";

  // The session factory of the product.
  static std::shared_ptr<VLMIdleSession> make(account_type type, const std::string& user, const std::string& secret);
  explicit VLMImapIdleSession(std::shared_ptr<nova::mail::ImapSession> session);

  std::shared_ptr<nova::DispatchQueue> callback_queue() const override { return queue_; }
  std::shared_ptr<IdleOperation> idle_operation(const std::string& folder, std::uint32_t last_known_uid) override;
  void cancel_all_operations() override;
  void disconnect(Completion completion) override;

  static VLMError error_of(const nova::mail::MailError& error);
  static std::optional<VLMError> error_of(const std::optional<nova::mail::MailError>& error);
  // True for a server's refusal of the credentials.
  static bool is_authentication_error(const VLMError& error);

 private:
  std::shared_ptr<nova::mail::ImapSession> session_;
  std::shared_ptr<nova::DispatchQueue> queue_;
};
