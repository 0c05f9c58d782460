#include "Accounts/Imap/VLMImapUtility.h"

#include "Platform/Google/GoogleEndpoints.h"
#include "Platform/Mail/ImapSession.h"
#include "Platform/Mail/ImapTestOverride.h"

std::shared_ptr<nova::mail::ImapSession> VLMImapUtility::make_session(account_type type, const std::string& user,
                                                                      const std::string& secret) {
  nova::mail::ImapSessionSettings settings;
  settings.port = imap_port;
  settings.username = user;
  if (type == account_type::gmail) {
    settings.host = nova::google::GoogleEndpoints::shared().imap_host;
    settings.oauth2_token = secret;
    settings.auth_type = nova::mail::ImapAuthType::xoauth2;
  } else {
    settings.password = secret;
    settings.auth_type = nova::mail::ImapAuthType::login;
  }
  if (auto test = nova::mail::imap_test_override()) {
    if (test->port) settings.port = *test->port;
    if (!test->ca_file.empty()) settings.ca_file = test->ca_file;
  }
  return std::make_shared<nova::mail::ImapSession>(std::move(settings));
}
