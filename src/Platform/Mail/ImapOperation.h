// The operations an IMAP session runs, one at a time, on its own worker thread: IDLE on a
// folder, a folder's SELECT information, and the disconnect. Each operation connects and signs
// in first when the session is not connected yet.
//
// An operation is made by its session, then started once with a completion. The completion runs
// once, on the session's callback queue, when the operation ends; it never runs for an
// operation that was cancelled before it ended, nor for one cancelled on the callback queue
// before the completion's turn came there (from another thread, a completion already running
// cannot be held back). Every call here may come from any thread.
#pragma once

#include "Platform/Mail/MailError.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace nova {
class DispatchQueue;
}

namespace nova::mail {

struct ImapSessionSettings;

namespace detail {
class SessionCore;
class ImapConnection;
}  // namespace detail

class ImapOperation : public std::enable_shared_from_this<ImapOperation> {
 public:
  virtual ~ImapOperation() = default;
  ImapOperation(const ImapOperation&) = delete;
  ImapOperation& operator=(const ImapOperation&) = delete;

  // Queues the operation behind the session's earlier ones. Only the first call counts. When
  // the session is gone already, the completion receives the cancelled error.
  void start(MailCompletion completion);
  // Stops the operation: a queued one leaves the queue, a running one breaks off whatever it is
  // waiting for (the connection is dropped). Its completion does not run.
  void cancel();
  bool is_cancelled() const;

 protected:
  explicit ImapOperation(std::weak_ptr<detail::SessionCore> core) : core_(std::move(core)) {}
  std::shared_ptr<detail::SessionCore> core() const { return core_.lock(); }
  mutable std::mutex mutex_;

 private:
  friend class detail::SessionCore;
  // The work, on the session's worker thread.
  virtual std::optional<MailError> run(detail::ImapConnection& connection, const ImapSessionSettings& settings) = 0;
  // Hands the outcome to the completion on `queue`, unless the operation was cancelled.
  void finish(std::optional<MailError> error, const std::shared_ptr<DispatchQueue>& queue);

  std::weak_ptr<detail::SessionCore> core_;
  MailCompletion completion_;
  bool started_ = false;
  bool cancelled_ = false;
};

// IDLE on a folder. The operation selects the folder, and when `last_known_uid` is above 0 and
// the folder already holds a message above it, ends at once; otherwise it issues IDLE and ends
// (without an error) when the server reports a change, when it is interrupted, or after 28
// minutes, before servers drop an idle client.
class ImapIdleOperation : public ImapOperation {
 public:
  ImapIdleOperation(std::weak_ptr<detail::SessionCore> core, std::string folder, uint32_t last_known_uid);

  const std::string& folder() const { return folder_; }
  uint32_t last_known_uid() const { return last_known_uid_; }

  // Ends the IDLE at once (DONE is sent and the connection kept); the completion runs without
  // an error. Before the IDLE has begun, the operation ends as soon as the folder is selected.
  void interrupt_idle();
  bool is_interrupted() const;

 private:
  std::optional<MailError> run(detail::ImapConnection& connection, const ImapSessionSettings& settings) override;

  std::string folder_;
  uint32_t last_known_uid_;
  bool interrupted_ = false;
};

// What SELECT reports about a folder.
struct ImapFolderInfo {
  uint32_t uid_next = 0;
  uint32_t uid_validity = 0;
  uint32_t message_count = 0;
};

class ImapFolderInfoOperation : public ImapOperation {
 public:
  ImapFolderInfoOperation(std::weak_ptr<detail::SessionCore> core, std::string folder);

  const std::string& folder() const { return folder_; }
  // The folder's information once the operation has ended well.
  std::optional<ImapFolderInfo> info() const;

 private:
  std::optional<MailError> run(detail::ImapConnection& connection, const ImapSessionSettings& settings) override;

  std::string folder_;
  std::optional<ImapFolderInfo> info_;
};

// Logs out (when connected) and closes the connection. A later operation connects again.
class ImapDisconnectOperation : public ImapOperation {
 public:
  explicit ImapDisconnectOperation(std::weak_ptr<detail::SessionCore> core) : ImapOperation(std::move(core)) {}

 private:
  std::optional<MailError> run(detail::ImapConnection& connection, const ImapSessionSettings& settings) override;
};

}  // namespace nova::mail
