// What an IDLE operation needs of an IMAP session: an IDLE on a folder (started with a
// completion, interrupted, cancelled), cancelling every operation, and a disconnect. The
// completions come on the session's callback queue (a serial queue), where the IDLE operation
// also runs its cancel, interrupt and disconnect. The product's sessions are IMAP sessions
// (VLMImapIdleSession); unit tests script their own.
#pragma once

#include "Core/Errors/VLMError.h"
#include "Store/Enums/VLMStoredEnums.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nova {
class DispatchQueue;
}

class VLMIdleSession {
 public:
  using Completion = std::function<void(std::optional<VLMError>)>;

  // One IDLE on a folder. Its completion runs once when the IDLE ends (no error: the server
  // reported a change, or the IDLE was interrupted), never after a cancel.
  class IdleOperation {
   public:
    virtual ~IdleOperation() = default;
    virtual void start(Completion completion) = 0;
    virtual void interrupt_idle() = 0;
    virtual void cancel() = 0;
  };

  virtual ~VLMIdleSession() = default;
  virtual std::shared_ptr<nova::DispatchQueue> callback_queue() const = 0;
  // An IDLE on `folder` with a last known UID, or null when the session cannot make one.
  virtual std::shared_ptr<IdleOperation> idle_operation(const std::string& folder, std::uint32_t last_known_uid) = 0;
  virtual void cancel_all_operations() = 0;
  // Logs out and closes the connection; the completion gets the error when that failed.
  virtual void disconnect(Completion completion) = 0;
};

// Makes the session of one connection attempt: account type, user name (the address) and the
// secret (an access token for a Gmail account, else the password).
using VLMIdleSessionFactory =
    std::function<std::shared_ptr<VLMIdleSession>(account_type type, const std::string& user, const std::string& secret)>;
