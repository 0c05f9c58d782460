// Where an IMAP session connects and how it signs in. The connection is always secured with TLS
// from the first byte (implicit TLS, as on port 993); there is no clear-text or STARTTLS mode.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace nova::mail {

enum class ImapAuthType {
  login,    // LOGIN with the user name and password
  xoauth2,  // AUTHENTICATE XOAUTH2 with the user name and an OAuth 2.0 access token
};

struct ImapSessionSettings {
  std::string host;
  uint16_t port = 993;
  std::string username;
  std::string password;      // used with ImapAuthType::login
  std::string oauth2_token;  // used with ImapAuthType::xoauth2
  ImapAuthType auth_type = ImapAuthType::login;
  // A PEM file of certificate authorities to trust instead of the system's (tests).
  std::string ca_file;
  // The longest silence allowed while connecting or waiting for an answer (not while idling).
  std::chrono::seconds timeout{30};
};

}  // namespace nova::mail
