// The IMAP session an account's IDLE connection stands on.
#pragma once

#include "Store/Enums/VLMStoredEnums.h"

#include <memory>
#include <string>

namespace nova::mail {
class ImapSession;
}

class VLMImapUtility {
 public:
  VLMImapUtility() = delete;

  // A new, unconnected session: port 993 with TLS from the start, user name = `user`. A Gmail
  // account signs in with XOAUTH2 at the provider's IMAP host, `secret` being a fresh OAuth 2.0
  // access token; any other account uses LOGIN with `secret` as its password.
  static std::shared_ptr<nova::mail::ImapSession> make_session(account_type type, const std::string& user,
                                                               const std::string& secret);

  static constexpr uint16_t imap_port = 993;
};
