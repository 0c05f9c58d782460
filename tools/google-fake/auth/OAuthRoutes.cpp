/*
 * Serves the OAuth sign-in from the first browser request to the token checks. authorize()
 * validates a request and either answers it at once or has TokenStore hold it while the consent
 * page is shown; answer_consent() takes it back and redirects with a code or an error. The client
 * then trades the code at token(), which also serves refresh grants. The handlers share the
 * FakeState passed to add_oauth_routes(): its token store, accounts, options and scripted consent.
 * Errors that concern the browser become HTML pages or redirects, while those of the token
 * endpoint become JSON.
 */
#include "auth/OAuthRoutes.h"

#include "core/Encoding.h"
#include "server/FakeState.h"

#include <arpa/inet.h>
#include <algorithm>
#include <ctime>

namespace nova::google_fake {

using nlohmann::json;

namespace {

// How long a consent page can be answered; TokenStore::take() enforces it through the request's
// expires.
constexpr auto sign_in_lifetime = std::chrono::minutes(10);

// True when the blank-separated scope list holds `word`.
bool scope_has(const std::string& scope, const std::string& word) {
  // Compares whole words, so "profiles" does not count as "profile". For "openid email" and the
  // word "email", the first round compares characters 0 to 5, then start moves to 7 and the second
  // round matches.
  std::size_t start = 0;
  while (start < scope.size()) {
    auto end = scope.find(' ', start);
    if (end == std::string::npos) end = scope.size();
    if (scope.compare(start, end - start, word) == 0) return true;
    start = end + 1;
  }
  return false;
}

bool is_loopback_host(const std::string& host) {
  if (host == "localhost" || host == "[::1]") return true;
  in_addr address{};
  return inet_pton(AF_INET, host.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

// Answers in the browser itself instead of redirecting. Both texts are escaped because the
// description can quote request parameters.
ApiResponse error_page(int status, const std::string& error, const std::string& description) {
  return ApiResponse::text(status, "text/html; charset=UTF-8",
                           "<!DOCTYPE html><html><head><title>Error " + std::to_string(status) +
                               "</title></head><body>"
                               "<h1>Error " +
                               std::to_string(status) + ": " + html_escape(error) + "</h1><p id=\"error\">" +
                               html_escape(description) + "</p></body></html>");
}

// The token endpoint's error form: a JSON body under the status the thrower chose, marked as not
// to be cached.
ApiResponse oauth_error(const OAuthError& error) {
  ApiResponse response =
      ApiResponse::json(error.status, {{"error", error.error}, {"error_description", error.description}});
  response.headers.emplace_back("Cache-Control", "no-store");
  return response;
}

// Appends to a query that the URI may already have: "/cb" becomes "/cb?state=x&code=y", and
// "/cb?a=1" becomes "/cb?a=1&state=x&code=y". Only values are encoded, so the names must be plain
// text.
std::string with_query(const std::string& uri, const std::vector<std::pair<std::string, std::string>>& params) {
  std::string out = uri;
  char separator = uri.find('?') == std::string::npos ? '?' : '&';
  for (const auto& [name, value] : params) {
    out += separator + name + "=" + percent_encode(value);
    separator = '&';
  }
  return out;
}

// Returns the client's state unchanged so that it can match the answer to its request. A state
// that was sent empty is still returned, while one that was not sent adds no parameter.
std::vector<std::pair<std::string, std::string>> with_state(std::vector<std::pair<std::string, std::string>> params,
                                                            const std::optional<std::string>& state) {
  if (state) params.insert(params.begin(), {"state", *state});
  return params;
}

// The code is stored together with the whole request, which lets redeem() later compare the
// client, the redirect URI and the PKCE challenge.
ApiResponse approve(FakeState& s, const PendingSignIn& request, const Account& account) {
  const std::string code = s.tokens.issue_code(account.profile.email, request);
  return ApiResponse::redirect(with_query(
      request.redirect_uri,
      with_state({{"code", code}, {"scope", request.scope}, {"authuser", "0"}, {"prompt", "consent"}}, request.state)));
}

ApiResponse deny(const PendingSignIn& request) {
  return ApiResponse::redirect(
      with_query(request.redirect_uri, with_state({{"error", "access_denied"}}, request.state)));
}

ApiResponse consent_page(FakeState& s, const PendingSignIn& request) {
  // The request stays on the server, and the page's links carry only its id, so the answer cannot
  // change the scope or the redirect URI that authorize() checked.
  const std::string id = s.tokens.hold(request);
  std::string items;
  int index = 0;
  // A login hint narrows the choice to its account; a hint that names no account narrows nothing.
  const bool hinted = !request.login_hint.empty() && s.account(request.login_hint);
  for (const auto& account : s.accounts) {
    if (hinted && !iequals(request.login_hint, account->profile.email)) continue;
    // Two encodings are layered here: percent-encoding for the values inside the URL, then HTML
    // escaping of the whole URL for the attribute.
    const std::string href =
        "/o/oauth2/approve?request=" + percent_encode(id) + "&account=" + percent_encode(account->profile.email);
    // The index counts listed accounts only, so when a hint leaves a single account, its link is
    // account-0 wherever it stands in s.accounts.
    items += "<li><a id=\"account-" + std::to_string(index++) + "\" class=\"account\" href=\"" + html_escape(href) +
             "\">" + html_escape(account->profile.name) + " &lt;" + html_escape(account->profile.email) +
             "&gt;</a></li>";
  }
  if (items.empty()) items = "<li>No account matches this sign-in.</li>";
  const std::string cancel = "/o/oauth2/approve?request=" + percent_encode(id) + "&deny=1";
  return ApiResponse::text(
      200, "text/html; charset=UTF-8",
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Sign in - Google Accounts</title></head><body>"
      "<h1>Choose an account</h1><p>to continue to the application <code>" +
          html_escape(request.client_id) + "</code>, which asks for: " + html_escape(request.scope) + "</p><ul>" +
          items + "</ul><p><a id=\"cancel\" href=\"" + html_escape(cancel) + "\">Cancel</a></p></body></html>");
}

// GET /o/oauth2/auth: checks the request, then shows the consent page or answers as a test set it.
ApiResponse authorize(FakeState& s, const ApiRequest& r) {
  // The redirect URI and the client are checked before anything else, and their errors are shown
  // as a page. Only after that may an answer, even an error, be sent to the redirect URI.
  const auto redirect_uri = r.param("redirect_uri");
  if (!redirect_uri || redirect_uri->empty()) {
    return error_page(400, "invalid_request", "Missing required parameter: redirect_uri");
  }
  if (!is_loopback_redirect(*redirect_uri)) {
    return error_page(400, "redirect_uri_mismatch", "The redirect URI must be a loopback address: " + *redirect_uri);
  }
  const std::string client_id = r.param("client_id").value_or("");
  if (client_id.empty()) return error_page(400, "invalid_request", "Missing required parameter: client_id");
  // An empty client id in the options means that any client is accepted.
  if (!s.options.client_id.empty() && client_id != s.options.client_id) {
    return error_page(401, "invalid_client", "The OAuth client was not found.");
  }
  PendingSignIn request;
  request.client_id = client_id;
  request.redirect_uri = *redirect_uri;
  request.scope = trim(r.param("scope").value_or(""));
  request.state = r.param("state");
  request.login_hint = r.param("login_hint").value_or("");
  request.code_challenge = r.param("code_challenge").value_or("");
  // A challenge without a method counts as "plain", the default of PKCE. Without a challenge the
  // method stays empty unless the client sent one, which is how the check further down recognises
  // a method that has no challenge.
  request.challenge_method = r.param("code_challenge_method").value_or(request.code_challenge.empty() ? "" : "plain");
  request.expires = WallClock::now() + sign_in_lifetime;

  // This error goes back to the client by redirect, with its state, since the URI has passed its
  // check by now.
  if (r.param("response_type").value_or("") != "code") {
    return ApiResponse::redirect(
        with_query(request.redirect_uri, with_state({{"error", "unsupported_response_type"}}, request.state)));
  }
  if (request.scope.empty()) return error_page(400, "invalid_request", "Missing required parameter: scope");
  if (!request.code_challenge.empty()) {
    if (request.challenge_method != "S256" && request.challenge_method != "plain") {
      return error_page(400, "invalid_request", "Invalid code_challenge_method: " + request.challenge_method);
    }
    // The same bounds as for a verifier, because a plain challenge is the verifier itself. An S256
    // challenge is 32 bytes in unpadded base64, which is 43 characters and so just fits.
    if (request.code_challenge.size() < 43 || request.code_challenge.size() > 128) {
      return error_page(400, "invalid_request", "Invalid code_challenge");
    }
  } else if (!request.challenge_method.empty()) {
    return error_page(400, "invalid_request", "code_challenge_method without code_challenge");
  }

  // Scripted answers come after all the checks, so an invalid request still fails in a test that
  // sets them. A denial wins over approve_as, and an approve_as that names no account falls
  // through to the consent page.
  if (s.consent.deny) return deny(request);
  if (s.consent.approve_as) {
    if (const Account* account = s.account(*s.consent.approve_as)) return approve(s, request, *account);
  }
  return consent_page(s, request);
}

// GET /o/oauth2/approve: the user's answer on the consent page.
ApiResponse answer_consent(FakeState& s, const ApiRequest& r) {
  // Taking the request removes it, so each consent page can be answered once; a reload or a second
  // click lands on the error below. An unknown account uses it up as well.
  const auto request = s.tokens.take(r.param("request").value_or(""));
  if (!request) return error_page(400, "invalid_request", "This sign-in request has expired. Start again.");
  // The presence of the parameter decides, whatever its value, and it wins over an account given
  // with it.
  if (r.param("deny")) return deny(*request);
  const Account* account = s.account(r.param("account").value_or(""));
  if (!account) return error_page(400, "invalid_request", "No such account");
  return approve(s, *request, *account);
}

// One segment of a JWT: the compact JSON text in URL-safe base64 without padding.
std::string jwt_part(const json& value) { return base64_encode(value.dump(), true, false); }

// The issuer is the base URL the client called, so the claim follows the address the server is
// reached at. The token expires along with the access token issued beside it: iat 1000 with
// expires_in 3600 gives exp 4600.
std::string id_token(FakeState& s, const Account& account, const IssuedTokens& tokens, const std::string& issuer) {
  const auto now = static_cast<long long>(std::time(nullptr));
  json claims = {{"iss", issuer},
                 {"azp", tokens.client_id},
                 {"aud", tokens.client_id},
                 {"sub", account.profile.user_id},
                 {"email", account.profile.email},
                 {"email_verified", true},
                 {"iat", now},
                 {"exp", now + tokens.expires_in}};
  // The name claims need the "profile" scope, and an empty profile field is left out rather than
  // sent as an empty string.
  if (scope_has(tokens.scope, "profile")) {
    if (!account.profile.name.empty()) claims["name"] = account.profile.name;
    if (!account.profile.given_name.empty()) claims["given_name"] = account.profile.given_name;
    if (!account.profile.family_name.empty()) claims["family_name"] = account.profile.family_name;
  }
  // Signed with a key of this process: a structurally sound JWT that no one can take for Google's.
  const std::string signing_input =
      jwt_part({{"alg", "HS256"}, {"kid", "google-fake"}, {"typ", "JWT"}}) + "." + jwt_part(claims);
  // The signature covers the exact text of the first two segments, so the same string is signed
  // and sent; serialising the claims again could produce different bytes.
  return signing_input + "." + base64_encode(hmac_sha256(s.id_token_key, signing_input), true, false);
}

// Reads the token request's fields from a JSON object or from a URL-encoded form. The content type
// is searched, not compared, so a charset suffix does no harm. JSON members that are not strings
// are skipped, and a body that is not an object gives no fields, which token() then reports as a
// missing client_id.
QueryParams form_of(const ApiRequest& r) {
  if (r.header("Content-Type").value_or("").find("application/json") != std::string::npos) {
    QueryParams params;
    const json body = parse_json_body(r.body);
    if (body.is_object()) {
      for (const auto& [key, value] : body.items()) {
        if (value.is_string()) params.emplace(key, value.get<std::string>());
      }
    }
    return params;
  }
  return parse_query(r.body);
}

// Missing and empty fields look the same to the caller; code that must tell them apart has to ask
// form.count().
std::string form_value(const QueryParams& form, const char* name) {
  const auto it = form.find(name);
  return it == form.end() ? std::string() : it->second;
}

// The client id of a token request: the form's, else HTTP Basic client authentication's.
std::string client_of(const ApiRequest& r, const QueryParams& form) {
  std::string id = form_value(form, "client_id");
  const auto auth = r.header("Authorization");
  if (id.empty() && auth && auth->rfind("Basic ", 0) == 0) {
    // The name is cut at the first colon before it is percent-decoded, so an encoded colon
    // survives: "a%3Ab:pw" gives "a:b". Without a colon the whole text is the id.
    const auto decoded = base64_decode(auth->substr(6));
    if (decoded) id = percent_decode(decoded->substr(0, decoded->find(':')), true);
  }
  return id;
}

// Every refusal, whether raised here or inside TokenStore, is an OAuthError that the single
// handler at the end turns into the JSON answer. The client is checked before the grant, so a
// request from the wrong client is turned away without spending its code.
ApiResponse token(FakeState& s, const ApiRequest& r) {
  try {
    const QueryParams form = form_of(r);
    const std::string client_id = client_of(r, form);
    if (client_id.empty()) throw OAuthError{400, "invalid_request", "Missing required parameter: client_id"};
    if (!s.options.client_id.empty() && client_id != s.options.client_id) {
      throw OAuthError{401, "invalid_client", "The OAuth client was not found."};
    }
    const std::string grant_type = form_value(form, "grant_type");
    IssuedTokens tokens;
    if (grant_type == "authorization_code") {
      const std::string code = form_value(form, "code");
      if (code.empty()) throw OAuthError{400, "invalid_request", "Missing required parameter: code"};
      // redeem() needs a verifier only when the sign-in had a challenge; then an absent and an
      // empty one are refused alike.
      const auto verifier =
          form.count("code_verifier") ? std::optional(form_value(form, "code_verifier")) : std::nullopt;
      tokens = s.tokens.redeem(code, client_id, form_value(form, "redirect_uri"), verifier,
                               s.options.access_token_lifetime_s);
    } else if (grant_type == "refresh_token") {
      const std::string refresh_token = form_value(form, "refresh_token");
      if (refresh_token.empty()) throw OAuthError{400, "invalid_request", "Missing required parameter: refresh_token"};
      tokens = s.tokens.refresh(refresh_token, client_id, s.options.access_token_lifetime_s);
    } else {
      throw OAuthError{400, "unsupported_grant_type", "Invalid grant_type: " + grant_type};
    }
    // Grants keep only the account's address, so the account has to be found again for the ID
    // token.
    const Account* account = s.account(tokens.account);
    if (!account) throw OAuthError{400, "invalid_grant", "Account has been deleted"};
    json out = {{"access_token", tokens.access_token},
                {"expires_in", tokens.expires_in},
                {"scope", tokens.scope},
                {"token_type", "Bearer"}};
    // A refresh grant issues no new refresh token, so the field is absent and the client goes on
    // using the one it has.
    if (!tokens.refresh_token.empty()) out["refresh_token"] = tokens.refresh_token;
    if (scope_has(tokens.scope, "openid")) out["id_token"] = id_token(s, *account, tokens, r.base_url);
    ApiResponse response = ApiResponse::json(200, out);
    response.headers.emplace_back("Cache-Control", "no-store");
    response.headers.emplace_back("Pragma", "no-cache");
    return response;
  } catch (const OAuthError& error) {
    return oauth_error(error);
  }
}

// The access token that a token check is asked about: form or query "token" / "access_token",
// else the bearer token of the request itself.
std::string token_to_check(const ApiRequest& r) {
  // The body is parsed as a form whatever its content type. "token" is looked for in the query and
  // then in the form before "access_token" is, and a parameter that is present but empty still
  // ends the search. With no token at all, the empty result goes to lookup() like any other text.
  const QueryParams form = parse_query(r.body);
  for (const char* name : {"token", "access_token"}) {
    if (auto value = r.param(name)) return *value;
    if (form.count(name)) return form.find(name)->second;
  }
  const auto auth = r.header("Authorization").value_or("");
  return auth.rfind("Bearer ", 0) == 0 ? auth.substr(7) : std::string();
}

// Fractions are cut off, so 59.9 seconds left reads as 59. The caller has already found the grant
// valid, so the result is not negative.
long long seconds_left(const AccessGrant& grant) {
  return std::chrono::duration_cast<std::chrono::seconds>(grant.expires - WallClock::now()).count();
}

// Callers send this as `exp`, which readers take as Unix time, so WallClock must count from the
// Unix epoch.
long long epoch_seconds(WallClock::time_point time) {
  return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

}  // namespace

bool is_loopback_redirect(const std::string& uri) {
  const std::string prefix = "http://";
  if (uri.rfind(prefix, 0) != 0) return false;
  const std::string rest = uri.substr(prefix.size());
  const auto end = rest.find_first_of("/?#");
  const std::string authority = rest.substr(0, end);
  if (authority.find('@') != std::string::npos) return false;
  std::string host = authority;
  if (!host.empty() && host.front() == '[') {
    // An IPv6 host contains colons, so it ends at its bracket: "[::1]:8080" gives "[::1]". If the
    // bracket is missing, npos + 1 wraps to 0 and the empty host is refused.
    host = host.substr(0, host.find(']') + 1);
  } else if (const auto colon = host.find(':'); colon != std::string::npos) {
    host = host.substr(0, colon);
  }
  return is_loopback_host(host);
}

// The handlers keep a reference to s, so the state must outlive the router.
void add_oauth_routes(Router& router, FakeState& s) {
  router.add("GET", "/o/oauth2/auth", "oauth2.authorize", Access::open, 0,
             [&s](CallContext& c) { return authorize(s, c.request); });
  router.add("GET", "/o/oauth2/approve", "oauth2.consent", Access::open, 0,
             [&s](CallContext& c) { return answer_consent(s, c.request); });
  router.add("POST", "/oauth2/v4/token", "oauth2.token", Access::open, 0,
             [&s](CallContext& c) { return token(s, c.request); });

  router.add("GET", "/oauth2/v1/userinfo", "oauth2.userinfo.get", Access::bearer, 0, [](CallContext& c) {
    // The handler uses c.account without a check, so it relies on the route being registered with
    // Access::bearer.
    const AccountProfile& profile = c.account->profile;
    json out = {{"id", profile.user_id}, {"email", profile.email}, {"verified_email", true}};
    if (!profile.name.empty()) out["name"] = profile.name;
    if (!profile.given_name.empty()) out["given_name"] = profile.given_name;
    if (!profile.family_name.empty()) out["family_name"] = profile.family_name;
    // The link leads back to this server and is built from the user id; the profile's own picture
    // value only decides whether there is a link.
    if (!profile.picture.empty()) out["picture"] = c.request.base_url + "/picture/" + profile.user_id;
    out["locale"] = "en";
    return ApiResponse::json(200, out);
  });

  // Google's own token check.
  for (const char* method : {"GET", "POST"}) {
    router.add(method, "/oauth2/v3/tokeninfo", "oauth2.tokeninfo", Access::open, 0, [&s](CallContext& c) {
      AccessGrant grant;
      // lookup() fills the grant for an expired token too, so the result has to be compared with
      // valid; a filled grant proves nothing.
      if (s.tokens.lookup(token_to_check(c.request), &grant) != TokenStore::Lookup::valid) {
        return ApiResponse::json(400, {{"error", "invalid_token"}, {"error_description", "Invalid Value"}});
      }
      const Account* account = s.account(grant.account);
      // This answer gives its numbers and booleans as strings, whereas introspection below uses
      // real JSON types.
      return ApiResponse::json(200, {{"azp", grant.client_id},
                                     {"aud", grant.client_id},
                                     {"sub", account ? account->profile.user_id : std::string()},
                                     {"scope", grant.scope},
                                     {"exp", std::to_string(epoch_seconds(grant.expires))},
                                     {"expires_in", std::to_string(seconds_left(grant))},
                                     {"email", grant.account},
                                     {"email_verified", "true"},
                                     {"access_type", "offline"}});
    });
    // RFC 7662 introspection, the form an IMAP server's OAuth check reads.
    router.add(method, "/oauth2/introspect", "oauth2.introspect", Access::open, 0, [&s](CallContext& c) {
      AccessGrant grant;
      // An unknown or expired token is a normal answer in introspection, so the status is 200 with
      // active false, where tokeninfo answers 400.
      if (s.tokens.lookup(token_to_check(c.request), &grant) != TokenStore::Lookup::valid) {
        return ApiResponse::json(200, {{"active", false}});
      }
      return ApiResponse::json(200, {{"active", true},
                                     {"username", grant.account},
                                     {"email", grant.account},
                                     {"scope", grant.scope},
                                     {"client_id", grant.client_id},
                                     {"token_type", "Bearer"},
                                     {"exp", epoch_seconds(grant.expires)}});
    });
  }
}

}  // namespace nova::google_fake
