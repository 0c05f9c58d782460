/*
 * Prepares a Google sign-in and turns batch results into plain lists. make_oauth_config snapshots
 * the static client settings, the scopes and the endpoints and adds a new PKCE verifier;
 * authorization_url then derives the challenge from that verifier and adds a random state. The
 * same configuration has to be kept until the token request, because the verifier must match the
 * challenge already sent. The batch functions build on collect_batch_errors, and error_of maps
 * each Google error to the application's error type.
 */
#include "Accounts/Google/VLMGmailUtility.h"

#include "Accounts/Url/VLMUrlConnOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"
#include "Platform/Google/Base64Url.h"
#include "Platform/Google/GoogleEndpoints.h"
#include "Platform/Net/UrlEncoding.h"

#include <glib.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

namespace {

// The provider's fixed suffix of installed-application client identifiers.
constexpr std::string_view kClientIdSuffix = ".apps.googleusercontent.com";
constexpr std::string_view kReversedSuffix = "com.googleusercontent.apps.";

const std::string kMailScope = "https://mail.google.com/";
const std::string kContactsScope = "https://www.google.com/m8/feeds/";
const std::string kEmailScope = "https://www.googleapis.com/auth/userinfo.email";
const std::string kCalendarScope = "https://www.googleapis.com/auth/calendar";
const std::string kSettingsBasicScope = "https://www.googleapis.com/auth/gmail.settings.basic";
const std::string kSettingsSharingScope = "https://www.googleapis.com/auth/gmail.settings.sharing";

// Fills `bytes` from the sign-in's random source; a failure is the sign-in's failure.
void fill_random(unsigned char* bytes, size_t count) {
  // RAND_bytes reports success only as 1; its failure values include -1, which a plain truth test
  // would take for success.
  const bool filled = VLMGmailUtility::random_bytes ? VLMGmailUtility::random_bytes(bytes, count)
                                                    : RAND_bytes(bytes, static_cast<int>(count)) == 1;
  if (!filled) {
    log_error("oauth_config no random bytes for the sign-in");
    throw VLMError(gmail_error::create_ouath_config);
  }
}

// 32 random bytes need 43 base64url characters before any padding, which is the shortest verifier
// PKCE accepts; fewer bytes would make it too short.
std::string new_code_verifier() {
  unsigned char bytes[32];
  fill_random(bytes, sizeof bytes);
  return nova::google::base64url_encode(std::string_view(reinterpret_cast<char*>(bytes), sizeof bytes));
}

// A random (version 4) UUID in capitals.
std::string new_state() {
  unsigned char bytes[16];
  fill_random(bytes, sizeof bytes);
  // The high half of byte 6 is the UUID version and the top two bits of byte 8 its variant; the
  // other bits stay random. For example 0xAB becomes 0x4B in byte 6, and 0xFF becomes 0xBF in byte
  // 8.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string state;
  for (size_t i = 0; i < sizeof bytes; ++i) {
    // Hyphens go before bytes 4, 6, 8 and 10, which gives the usual 8-4-4-4-12 grouping, 36
    // characters in all.
    if (i == 4 || i == 6 || i == 8 || i == 10) state += '-';
    state += kHex[bytes[i] >> 4];
    state += kHex[bytes[i] & 0x0F];
  }
  return state;
}

}  // namespace

// No lock guards these statics, so they have to be set before other threads start a sign-in or
// build a refresh client.
std::function<bool(unsigned char*, size_t)> VLMGmailUtility::random_bytes;
std::string VLMGmailUtility::client_id;
std::string VLMGmailUtility::client_secret;

std::vector<std::string>& VLMGmailUtility::oauth_scopes() {
  // Built on the first call from the constants above, so that call must not come from another
  // source file's static initialiser. Callers get a reference, and what they assign through it
  // applies to later sign-ins.
  static std::vector<std::string> scopes{"openid",         "profile",      kMailScope,          kContactsScope,
                                         kEmailScope,      kCalendarScope, kSettingsBasicScope, kSettingsSharingScope};
  return scopes;
}

std::vector<std::string> VLMGmailUtility::startup_scopes() {
  // Unlike the built-in list, this one has neither the userinfo.email nor the
  // gmail.settings.sharing scope.
  return {"openid", "profile", kMailScope, kSettingsBasicScope, kContactsScope, kCalendarScope};
}

VLMGmailUtility::OAuthConfig VLMGmailUtility::make_oauth_config() {
  const auto endpoints = nova::google::GoogleEndpoints::shared();
  // `mail` and `keychain_item_name` stay unset here; the caller fills in `mail` if the consent
  // page should get a login hint.
  OAuthConfig config;
  config.cid = client_id;
  config.sec = client_secret;
  config.service = "Google";
  config.redirect_uri = endpoints.redirect_uri;
  config.scopes = oauth_scopes();
  config.auth_url = endpoints.accounts + "/o/oauth2/auth";
  config.token_url = endpoints.oauth_token + "/oauth2/v4/token";
  config.code_verifier = new_code_verifier();
  return config;
}

std::string VLMGmailUtility::join_scopes(const std::vector<std::string>& scopes) {
  std::string text;
  // Each scope adds a trailing space, trimmed below: "openid" and "profile" give "openid profile
  // ", then "openid profile". An empty list gives an empty text.
  for (const auto& scope : scopes) text += scope + " ";
  while (!text.empty() && g_ascii_isspace(text.back())) text.pop_back();
  size_t start = 0;
  while (start < text.size() && g_ascii_isspace(text[start])) ++start;
  return text.substr(start);
}

std::string VLMGmailUtility::code_challenge(const std::string& verifier) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  // The hash is taken over the verifier's text as it is sent, not over the random bytes behind it;
  // the server repeats the same calculation on the text.
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
  return nova::google::base64url_encode(std::string_view(reinterpret_cast<char*>(digest), sizeof digest));
}

std::pair<std::string, std::string> VLMGmailUtility::authorization_url(const OAuthConfig& config) {
  if (!config.auth_url || config.auth_url->empty()) throw VLMError(gmail_error::create_ouath_config);
  using nova::net::percent_encode;
  // Hex digits and hyphens need no encoding, so the state goes into the URL exactly as it is
  // returned for comparison with the redirect.
  std::string state = new_state();
  // Every value is encoded as a query value, so no character of a scope, an address or an
  // identifier can end the parameter it stands in.
  std::string url = *config.auth_url + "?response_type=code" + "&client_id=" + percent_encode(config.cid) +
                    "&redirect_uri=" + percent_encode(config.redirect_uri) +
                    "&scope=" + percent_encode(join_scopes(config.scopes)) + "&state=" + state;
  // Without a verifier both PKCE parameters are left out together; a challenge without its method
  // would be read as the "plain" method.
  if (!config.code_verifier.empty()) {
    url += "&code_challenge=" + code_challenge(config.code_verifier) + "&code_challenge_method=S256";
  }
  if (config.mail) {
    std::string hint = percent_encode(*config.mail);
    if (!hint.empty()) url += "&login_hint=" + hint;
  }
  // Catches an authorization address without a scheme. With an empty accounts endpoint,
  // make_oauth_config yields "/o/oauth2/auth", which passes the check for an empty address but
  // fails here.
  if (url.find("://") == std::string::npos) throw VLMError(gmail_error::create_ouath_config);
  return {url, state};
}

VLMGmailUtility::AuthorizationRequest VLMGmailUtility::authorization_request(const std::optional<std::string>& login_hint) {
  std::string id = client_id;
  // Removes every occurrence of the suffix and searches again from the start after each removal.
  // An identifier that is empty or consists only of the suffix leaves nothing to build a redirect
  // from and throws.
  for (size_t at; (at = id.find(kClientIdSuffix)) != std::string::npos;) id.erase(at, kClientIdSuffix.size());
  if (id.empty()) throw VLMError(gmail_error::invalid_url);
  AuthorizationRequest request;
  // The identifier is turned round into a custom URL scheme: "123-abc.apps.googleusercontent.com"
  // gives "com.googleusercontent.apps.123-abc:/oauthredirect".
  request.redirect_url = std::string(kReversedSuffix) + id + ":/oauthredirect";
  request.client_id = client_id;
  request.client_secret = client_secret;
  request.scopes = oauth_scopes();
  if (login_hint) request.additional_parameters.emplace_back("login_hint", *login_hint);
  return request;
}

std::optional<std::vector<nova::google::GoogleError>> VLMGmailUtility::collect_batch_errors(
    const std::optional<nova::google::BatchResult>& result, int ignored_code, bool keep_all) {
  // No value means there was no result or no failed part. When there were failures but all of them
  // were ignored, the caller gets an empty list instead, so the two cases can be told apart.
  if (!result || result->failures.empty()) return std::nullopt;
  std::vector<nova::google::GoogleError> errors;
  for (const auto& [id, error] : result->failures) {
    // `keep_all` overrides `ignored_code`, and a failure without a code is kept in either case.
    // With 404 ignored, failures 404 and 500 leave only the 500.
    if (!keep_all && error.code && *error.code == ignored_code) continue;
    log_error("collect_batch_errors batch error " + error.description());
    errors.push_back(error);
  }
  return errors;
}

std::vector<nova::google::GoogleError> VLMGmailUtility::collect_all_batch_errors(
    const std::vector<std::optional<nova::google::BatchResult>>& results, int ignored_code, bool keep_all) {
  std::vector<nova::google::GoogleError> all;
  for (const auto& result : results) {
    if (auto errors = collect_batch_errors(result, ignored_code, keep_all)) {
      all.insert(all.end(), errors->begin(), errors->end());
    }
  }
  return all;
}

VLMError VLMGmailUtility::error_of(const nova::google::GoogleError& error) {
  // A transport failure is handled first and takes the same form as in the URL operations.
  // Otherwise the error's own code wins, and the HTTP status stands in when there is none.
  if (error.transport) return VLMUrlConnOperation::transport_error(*error.transport);
  int code = error.code.value_or(static_cast<int>(error.http_status));
  return VLMError::foreign("google", code, error.description());
}

std::vector<VLMError> VLMGmailUtility::batch_errors(const std::optional<nova::google::BatchResult>& result) {
  std::vector<VLMError> errors;
  // The 0 has no effect here, because `keep_all` is true and so every failed part is reported.
  for (const auto& error : collect_all_batch_errors({result}, 0, true)) errors.push_back(error_of(error));
  return errors;
}

std::vector<std::string> VLMGmailUtility::batch_successes(const std::vector<std::optional<nova::google::BatchResult>>& results) {
  std::vector<std::string> successes;
  for (const auto& result : results) {
    if (!result) continue;
    // Only the bodies are kept; the request identifiers are dropped, so callers cannot match a
    // body to its request by identifier.
    for (const auto& [id, body] : result->successes) successes.push_back(body);
  }
  return successes;
}
