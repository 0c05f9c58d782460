// The errors of the mail library: what kind of failure, and a text for the log. No text ever
// holds a password or a token.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace nova::mail {

struct MailError {
  enum class Kind {
    cancelled,       // the operation was stopped, or its session was closed
    connection,      // no connection, or the connection broke or timed out
    certificate,     // the server's certificate chain or host name did not check out
    authentication,  // the server refused the credentials
    folder,          // the folder could not be selected
    unsupported,     // the server lacks something the operation needs (IDLE)
    protocol,        // the server's answers could not be understood
  };
  Kind kind = Kind::connection;
  std::string message;

  // "authentication: the server refused the credentials" and the like.
  std::string text() const;
  static std::string kind_name(Kind kind);
};

// Runs once when an operation ends: no error on success.
using MailCompletion = std::function<void(std::optional<MailError>)>;

}  // namespace nova::mail
