/*
 * Turns mail errors into log text: the kind's name, followed by the message if there is one.
 */
#include "Platform/Mail/MailError.h"

namespace nova::mail {

std::string MailError::kind_name(Kind kind) {
  switch (kind) {
    case Kind::cancelled: return "cancelled";
    case Kind::connection: return "connection";
    case Kind::certificate: return "certificate";
    case Kind::authentication: return "authentication";
    case Kind::folder: return "folder";
    case Kind::unsupported: return "unsupported";
    case Kind::protocol: return "protocol";
  }
  // Reached only by a value outside the enumerators.
  return "unknown";
}

// A folder error with message "not found" gives "folder: not found"; without a message, just
// "folder".
std::string MailError::text() const { return message.empty() ? kind_name(kind) : kind_name(kind) + ": " + message; }

}  // namespace nova::mail
