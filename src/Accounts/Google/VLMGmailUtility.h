// The Google OAuth client settings of the whole application, the authorization URL the sign-in
// page opens, and the readers of batch results.
#pragma once

#include "Core/Errors/VLMError.h"
#include "Platform/Google/GoogleTypes.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class VLMGmailUtility {
 public:
  // Settings of the deployment; empty until start-up sets them.
  static std::string client_id;
  static std::string client_secret;
  // Where the state and the PKCE verifier of a sign-in take their bytes; empty: OpenSSL's
  // generator (RAND_bytes). Tests put another source here. A source that fails (false) makes
  // the sign-in fail: there is no weaker fallback.
  static std::function<bool(unsigned char* bytes, size_t count)> random_bytes;
  // The scopes asked for at sign-in: the built-in eight until start-up sets its six.
  static std::vector<std::string>& oauth_scopes();
  // The six scopes start-up puts in force: openid, profile, full mailbox, Gmail basic
  // settings, contacts feed, calendar.
  static std::vector<std::string> startup_scopes();

  struct OAuthConfig {
    std::optional<std::string> mail;
    std::string cid;
    std::string sec;
    std::string service;
    std::string keychain_item_name;
    std::string redirect_uri;
    std::vector<std::string> scopes;
    std::optional<std::string> auth_url;
    std::optional<std::string> token_url;
    // The PKCE verifier of this sign-in (a fresh one per configuration); its S256 challenge
    // goes into the authorization URL and the verifier into the token request.
    std::string code_verifier;
  };

  // Throws gmail_error.create_ouath_config when the random source fails.
  static OAuthConfig make_oauth_config();
  // The URL of the consent page and the fresh state the redirect must bring back.
  // Throws gmail_error.create_ouath_config (also when the random source fails).
  static std::pair<std::string, std::string> authorization_url(const OAuthConfig& config);

  // What the token exchange is wrapped in (never sent as such).
  struct AuthorizationRequest {
    std::string client_id;
    std::string client_secret;
    std::vector<std::string> scopes;
    std::string redirect_url;
    std::string response_type = "code";
    std::vector<std::pair<std::string, std::string>> additional_parameters;
  };
  // Throws gmail_error.invalid_url when no redirect URL can be made of the client identifier.
  static AuthorizationRequest authorization_request(const std::optional<std::string>& login_hint);

  static std::string join_scopes(const std::vector<std::string>& scopes);
  // The S256 challenge of a PKCE verifier.
  static std::string code_challenge(const std::string& verifier);

  // Batch readers.
  static std::optional<std::vector<nova::google::GoogleError>> collect_batch_errors(
      const std::optional<nova::google::BatchResult>& result, int ignored_code, bool keep_all);
  static std::vector<nova::google::GoogleError> collect_all_batch_errors(
      const std::vector<std::optional<nova::google::BatchResult>>& results, int ignored_code, bool keep_all);
  static std::vector<VLMError> batch_errors(const std::optional<nova::google::BatchResult>& result);
  static std::vector<std::string> batch_successes(const std::vector<std::optional<nova::google::BatchResult>>& results);

  // The error value of a failed call or batch part (a transport failure as the URL operations
  // give it, see VLMUrlConnOperation::transport_error).
  static VLMError error_of(const nova::google::GoogleError& error);
};
