// The settings of the newsletter sign-up: the addresses of the web services it asks and the
// credentials of the mailing list and of its cloud function. Everything is empty until start-up
// sets it; while the API key or the cloud function's credential (or its header name) is empty,
// the sign-up is off and nothing is ever sent.
#pragma once

#include <string>

struct VLMNewsletterSettings {
  // The check page (plain HTTP); the page itself is at "/cgi-bin/check_ip.cgi".
  std::string check_page_address;
  // The IP echo service (HTTPS); asked at this address itself.
  std::string ip_echo_address;
  // The IP-to-country service (HTTPS); "?ip=…&auth=…" is appended to it directly.
  std::string ip_country_address;
  std::string ip_country_token;
  // The newsletter's cloud function (HTTPS); the sign-up is posted to "/nl1" on it.
  std::string cloud_function_address;
  std::string mailing_list_api_key;
  // The identifier of the mailing list a new address joins.
  std::string list_identifier;
  // Sent Base64-encoded in the header named by `credential_header_name`.
  std::string cloud_function_credential;
  std::string credential_header_name;
  // What identifies this installation; when empty, the application-specific machine UUID.
  std::string installation_id;

  // True when the API key, the credential and its header name are all given.
  bool signup_enabled() const;

  // The process's settings (all empty until `set_shared` replaces them: start-up, tests).
  static VLMNewsletterSettings shared();
  static void set_shared(VLMNewsletterSettings settings);
};
