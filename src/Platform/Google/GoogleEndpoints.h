// Where Google's services are reached. Every base URL is a setting: the defaults are Google's
// own hosts; tests and the demo point all of them at the loopback Google service.
#pragma once

#include "Platform/Google/GmailQuota.h"

#include <string>

namespace nova::google {

struct GoogleEndpoints {
  std::string gmail = "https://gmail.googleapis.com";         // /gmail/v1/…, /batch/gmail/v1
  std::string calendar = "https://www.googleapis.com";        // /calendar/v3/…
  std::string accounts = "https://accounts.google.com";       // /o/oauth2/auth
  std::string oauth_token = "https://www.googleapis.com";     // /oauth2/v4/token
  std::string userinfo = "https://www.googleapis.com";        // /oauth2/v1/userinfo
  std::string contacts = "https://www.google.com";            // /m8/feeds/contacts/default/full
  std::string imap_host = "imap.gmail.com";
  // The loopback address the sign-in page redirects to (port 9004, no path).
  std::string redirect_uri = "http://127.0.0.1:9004";
  // The per-user quota of the Gmail service above, in its units a minute, which an account's
  // calls are paced to stay under (gmail_quota_pacing); 0 paces nothing. The loopback service
  // has no quota unless a test gives it one.
  int gmail_units_per_minute = kGmailUnitsPerMinute;

  // Every web service at one base URL (the loopback Google service serves them all), unpaced.
  static GoogleEndpoints all_at(const std::string& base_url);

  // The process's endpoints: Google's own, unless NOVA_GOOGLE_BASE_URL names one base for all
  // (read once, on first use); `set_shared` replaces them (start-up, tests).
  static GoogleEndpoints shared();
  static void set_shared(GoogleEndpoints endpoints);

  // True when `url` is on one of the web hosts above (scheme, host and port compared), where
  // an account's credentials may go.
  bool is_google_url(const std::string& url) const;
};

// "scheme://host[:port]" of a URL in lower case, or empty when it has none.
std::string url_origin(const std::string& url);

}  // namespace nova::google
