// An IMAP session over libetpan: one connection, secured with TLS from the start, whose server
// certificate chain and host name are verified before anything is sent; sign-in with LOGIN or
// AUTHENTICATE XOAUTH2. A session is made unconnected; its operations connect when they run.
//
// The operations run one at a time, in the order started, on the session's worker thread, and
// every wait on the network can be broken off at once (cancel, interrupt, the session's end).
// Completions run on the callback queue: the mail library's shared serial queue unless another
// is set. Nothing the session sends or receives is logged.
#pragma once

#include "Platform/Mail/ImapOperation.h"
#include "Platform/Mail/ImapSessionSettings.h"

#include <cstdint>
#include <memory>
#include <string>

namespace nova {
class DispatchQueue;
}

namespace nova::mail {

class ImapSession {
 public:
  explicit ImapSession(ImapSessionSettings settings);
  // Cancels every operation, drops the connection and waits for the worker thread (which the
  // cancel frees at once).
  ~ImapSession();
  ImapSession(const ImapSession&) = delete;
  ImapSession& operator=(const ImapSession&) = delete;

  const ImapSessionSettings& settings() const;

  // Where completions run; set it before starting operations.
  void set_callback_queue(std::shared_ptr<DispatchQueue> queue);
  // The mail library's shared serial callback queue.
  static std::shared_ptr<DispatchQueue> default_callback_queue();

  std::shared_ptr<ImapIdleOperation> idle_operation(const std::string& folder, uint32_t last_known_uid);
  std::shared_ptr<ImapFolderInfoOperation> folder_info_operation(const std::string& folder);
  std::shared_ptr<ImapDisconnectOperation> disconnect_operation();

  // Cancels every operation queued or running at the time of the call (none of their
  // completions runs). Operations started afterwards run as usual.
  void cancel_all_operations();

 private:
  std::shared_ptr<detail::SessionCore> core_;
};

}  // namespace nova::mail
