// One IMAP connection over libetpan, driven by a session's worker thread. Only `abort` and
// `interrupt_idle` may be called from other threads: they break off whatever the worker is
// waiting for.
#pragma once

#include "Platform/Mail/ImapOperation.h"
#include "Platform/Mail/ImapSessionSettings.h"
#include "Platform/Mail/MailError.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <string>

struct mailimap;

namespace nova::mail::detail {

class ImapConnection {
 public:
  ImapConnection();
  ~ImapConnection();
  ImapConnection(const ImapConnection&) = delete;
  ImapConnection& operator=(const ImapConnection&) = delete;

  // Worker thread.
  // Connects, checks the server's certificate and signs in, unless that was done already.
  std::optional<MailError> ensure_signed_in(const ImapSessionSettings& settings);
  std::optional<MailError> select(const std::string& folder, ImapFolderInfo* info);
  // IDLE on the selected folder until the server sends something, `interrupt_idle` is called
  // or `longest` has passed; then DONE.
  std::optional<MailError> idle(std::chrono::seconds longest);
  // LOGOUT when signed in; the connection is closed in any case.
  std::optional<MailError> logout();
  void close();
  bool is_open() const { return imap_ != nullptr; }
  // Whether `abort` was called since the connection was last closed.
  bool aborted() const;
  // Starts an operation's watch on interrupts: already set when the operation was interrupted
  // before it ran.
  void reset_interrupt(bool interrupted);

  // Any thread.
  void abort();
  void interrupt_idle();

 private:
  std::optional<MailError> open(const ImapSessionSettings& settings);
  std::optional<MailError> sign_in(const ImapSessionSettings& settings);
  std::optional<MailError> failure(int code, MailError::Kind kind, const std::string& what);

  mailimap* imap_ = nullptr;
  bool signed_in_ = false;

  // Shared with the breaking-off side.
  mutable std::mutex control_;
  int wake_fd_ = -1;     // an eventfd, readable once aborted
  int control_fd_ = -1;  // a duplicate of the socket, shut down on abort
  bool aborted_ = false;
  bool idling_ = false;  // the stream is set up for IDLE
  bool interrupted_ = false;
};

}  // namespace nova::mail::detail
