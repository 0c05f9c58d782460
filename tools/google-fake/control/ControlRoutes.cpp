/*
 * Gives tests a control interface under /_fake for replacing accounts, delivering mail, issuing
 * tokens and steering faults, quota, the request log and consent. The handlers share one FakeState
 * by reference, so it must outlive the router. Most of them check a JSON body, resolve an account
 * by address, change one part of the state and answer with JSON. Reset and seed replace the
 * accounts and then clear the other controls, so nothing from an earlier test carries over. The
 * routes are open and need no token.
 */
#include "control/ControlRoutes.h"

#include "control/GeneratedThreads.h"

#include "core/Clock.h"
#include "core/Encoding.h"
#include "seed/SeedLoader.h"
#include "server/FakeState.h"

namespace nova::google_fake {

using nlohmann::json;

namespace {

// Granted when a token request names no scope; it covers the sign-in, mail, contacts and calendar
// scopes.
constexpr const char* default_scope =
    "openid profile https://mail.google.com/ https://www.googleapis.com/auth/gmail.settings.basic "
    "https://www.google.com/m8/feeds/ https://www.googleapis.com/auth/calendar";

// Refuses arrays and bare values up front, because the body.value() calls in the handlers throw a
// JSON type error on anything but an object.
json body_of(const CallContext& c) {
  const json body = parse_json_body(c.request.body);
  if (!body.is_object()) throw bad_request("the control body is a JSON object");
  return body;
}

// Turns an unknown address into a 404, so handlers can use the reference without a null check. It
// points into s.accounts and dies when a reset or seed replaces them.
Account& account_named(FakeState& s, const std::string& email) {
  Account* account = s.account(email);
  if (!account) throw ApiError{404, "No such account: " + email, "notFound"};
  return *account;
}

json accounts_json(const FakeState& s) {
  json list = json::array();
  for (const auto& account : s.accounts) {
    list.push_back({{"email", account->profile.email},
                    {"userId", account->profile.user_id},
                    {"historyId", std::to_string(account->mailbox.history_id())},
                    {"messagesTotal", account->mailbox.message_count()},
                    {"threadsTotal", account->mailbox.thread_count()}});
  }
  return {{"accounts", list}};
}

// The default is an empty object because a default-constructed json would be sent as null.
ApiResponse ok(json body = json::object()) { return ApiResponse::json(200, body); }

void add_state_routes(Router& router, FakeState& s) {
  router.add("POST", "/_fake/reset", "control.reset", Access::open, 0, [&s](CallContext&) {
    reset_state(s);
    return ok(accounts_json(s));
  });
  router.add("POST", "/_fake/seed", "control.seed", Access::open, 0, [&s](CallContext& c) {
    const json body = body_of(c);
    const std::string dir = body.value("dir", std::string());
    if (dir.empty()) throw bad_request("\"dir\" names the seed folder");
    auto accounts = load_seed(dir);  // fails before anything changes
    // Remembering the folder makes later resets reload this seed rather than the previous one.
    s.current_seed = dir;
    s.accounts = std::move(accounts);
    clear_controls(s);
    return ok(accounts_json(s));
  });
  router.add("GET", "/_fake/accounts", "control.accounts", Access::open, 0,
             [&s](CallContext&) { return ok(accounts_json(s)); });
  router.add("POST", "/_fake/accounts/{email}/messages", "control.deliver", Access::open, 0, [&s](CallContext& c) {
    Account& account = account_named(s, c.path_param("email"));
    const json body = body_of(c);
    std::string raw = body.value("raw", std::string());
    // raw_base64 takes precedence over raw when both are given. It can carry bytes that a JSON
    // string cannot, such as mail in a charset other than UTF-8.
    if (body.contains("raw_base64")) {
      auto decoded = base64_decode(body.value("raw_base64", std::string()));
      if (!decoded) throw bad_request("raw_base64 is not base64");
      raw = std::move(*decoded);
    }
    // Only a missing labelIds gives an unread inbox message; an explicit empty list delivers the
    // message without labels.
    std::vector<std::string> labels = body.value("labelIds", std::vector<std::string>{"INBOX", "UNREAD"});
    // Date and thread stay unset unless the body names them, which leaves their choice to the
    // mailbox.
    std::optional<std::int64_t> date;
    if (body.contains("internalDate")) date = body["internalDate"].get<std::int64_t>();
    std::optional<std::string> thread;
    if (body.contains("threadId")) thread = body["threadId"].get<std::string>();
    const StoredMessage& message = account.mailbox.insert(std::move(raw), labels, date, thread, now_ms());
    return ok({{"id", message.id}, {"threadId", message.thread_id}, {"historyId", std::to_string(message.history_id)}});
  });
}

void add_token_routes(Router& router, FakeState& s) {
  router.add("POST", "/_fake/tokens", "control.tokens.issue", Access::open, 0, [&s](CallContext& c) {
    const json body = body_of(c);
    const Account& account = account_named(s, body.value("account", std::string()));
    // Zero is allowed on purpose: it yields an access token that has already expired, so a test
    // can go straight to the refresh path.
    const int lifetime = body.value("expires_in", s.options.access_token_lifetime_s);
    if (lifetime < 0) throw bad_request("expires_in is 0 or more");
    // The client id comes from the body, else from the server's options, else from a fixed test
    // name when the options leave it empty.
    const std::string client =
        body.value("client_id", s.options.client_id.empty() ? "google-fake-test-client" : s.options.client_id);
    const IssuedTokens tokens =
        s.tokens.issue(account.profile.email, client, body.value("scope", std::string(default_scope)), lifetime, true);
    return ok({{"access_token", tokens.access_token},
               {"refresh_token", tokens.refresh_token},
               {"expires_in", tokens.expires_in},
               {"scope", tokens.scope},
               {"client_id", tokens.client_id},
               {"token_type", "Bearer"}});
  });
  router.add("POST", "/_fake/tokens/expire", "control.tokens.expire", Access::open, 0, [&s](CallContext& c) {
    const json body = body_of(c);
    // A given access_token decides alone and any account in the body is ignored. The count is then
    // 1 or 0, so an unknown token is not an error.
    if (body.contains("access_token")) {
      return ok({{"expired", s.tokens.expire_token(body.value("access_token", std::string())) ? 1 : 0}});
    }
    return ok(
        {{"expired", s.tokens.expire_account(account_named(s, body.value("account", std::string())).profile.email)}});
  });
  // Goes further than expire: refresh tokens end too, so the client cannot renew its access and
  // has to sign in again.
  router.add("POST", "/_fake/tokens/revoke", "control.tokens.revoke", Access::open, 0, [&s](CallContext& c) {
    const json body = body_of(c);
    return ok(
        {{"revoked", s.tokens.revoke_account(account_named(s, body.value("account", std::string())).profile.email)}});
  });
}

void add_fault_routes(Router& router, FakeState& s) {
  router.add("GET", "/_fake/faults", "control.faults.list", Access::open, 0,
             [&s](CallContext&) { return ok(s.faults.list()); });
  router.add("POST", "/_fake/faults", "control.faults.add", Access::open, 0, [&s](CallContext& c) {
    const json body = parse_json_body(c.request.body);
    // One rule, or {"rules": [...]} for several.
    json ids = json::array();
    if (body.contains("rules")) {
      // The ids come back in the order of the rules, so a test can pair them up and remove a
      // single rule later.
      for (const auto& rule : body["rules"]) ids.push_back(s.faults.add(FaultRules::from_json(rule)));
      return ok({{"ids", ids}});
    }
    return ok({{"id", s.faults.add(FaultRules::from_json(body))}});
  });
  router.add("DELETE", "/_fake/faults", "control.faults.clear", Access::open, 0, [&s](CallContext&) {
    s.faults.clear();
    return ok();
  });
  router.add("DELETE", "/_fake/faults/{id}", "control.faults.remove", Access::open, 0, [&s](CallContext& c) {
    const std::string& id = c.path_param("id");
    // The checks run left to right, so std::stoi sees only one to nine digits and cannot throw or
    // overflow. A malformed id and an unknown one both end in the same 404.
    if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos || id.size() > 9 ||
        !s.faults.remove(std::stoi(id))) {
      throw ApiError{404, "No such fault rule", "notFound"};
    }
    return ok();
  });
}

void add_quota_routes(Router& router, FakeState& s) {
  router.add("GET", "/_fake/quota", "control.quota.get", Access::open, 0,
             [&s](CallContext&) { return ok(s.quota.describe()); });
  router.add("PUT", "/_fake/quota", "control.quota.set", Access::open, 0, [&s](CallContext& c) {
    const json body = body_of(c);
    Quota::Limit limit;
    // units_per_minute wins over units, and with neither the limit is 0. A body with only
    // {"units": 100} therefore means 100 units per 60 seconds, refused with 429.
    limit.units = body.value("units_per_minute", body.value("units", 0));
    limit.window_s = body.value("window_seconds", 60);
    limit.status = body.value("status", 429);
    if (limit.units < 0 || limit.window_s <= 0) throw bad_request("units_per_minute >= 0 and window_seconds > 0");
    if (limit.status != 429 && limit.status != 403) throw bad_request("status is 429 or 403");
    const std::string account = body.value("account", std::string());
    // Called only for its 404 on an unknown account; the result is not needed. Without an account
    // the limit is set under an empty name.
    if (!account.empty()) account_named(s, account);
    s.quota.set(account, limit);
    return ok(s.quota.describe());
  });
  router.add("POST", "/_fake/quota/elapse", "control.quota.elapse", Access::open, 0, [&s](CallContext& c) {
    const json body = body_of(c);
    const int seconds = body.value("seconds", 0);
    if (seconds <= 0) throw bad_request("seconds > 0");
    // Moves the quota's time forward on request, so a test need not wait for a window to pass.
    s.quota.elapse(std::chrono::seconds(seconds));
    return ok(s.quota.describe());
  });
  router.add("DELETE", "/_fake/quota", "control.quota.clear", Access::open, 0, [&s](CallContext&) {
    s.quota.clear();
    return ok();
  });
}

void add_log_routes(Router& router, FakeState& s) {
  router.add("GET", "/_fake/requests", "control.requests.list", Access::open, 0, [&s](CallContext& c) {
    // Without since the listing starts from 0. The digit and length checks keep std::stoi from
    // throwing.
    const std::string since = c.request.param("since").value_or("0");
    if (since.empty() || since.find_first_not_of("0123456789") != std::string::npos || since.size() > 9) {
      throw bad_request("since is a sequence number");
    }
    return ok(s.log.list(std::stoi(since)));
  });
  router.add("DELETE", "/_fake/requests", "control.requests.clear", Access::open, 0, [&s](CallContext&) {
    s.log.clear();
    return ok();
  });
}

void add_consent_routes(Router& router, FakeState& s) {
  router.add("PUT", "/_fake/consent", "control.consent.set", Access::open, 0, [&s](CallContext& c) {
    const json body = body_of(c);
    // Clearing first ensures that deny and approve_as are never both set. If approve_as then names
    // an unknown account, the answer is 404 and the earlier setting is already gone.
    s.consent = {};
    // deny takes precedence, and approve_as is not even looked up when it is true.
    if (body.value("deny", false)) {
      s.consent.deny = true;
    } else {
      s.consent.approve_as = account_named(s, body.value("approve_as", std::string())).profile.email;
    }
    return ok();
  });
  router.add("DELETE", "/_fake/consent", "control.consent.clear", Access::open, 0, [&s](CallContext&) {
    s.consent = {};
    return ok();
  });
}

}  // namespace

// Without a seed folder the result is an empty account list. The seed is loaded before the
// assignment, so if loading throws, the old accounts and controls stay in place.
void reset_state(FakeState& s) {
  s.accounts = s.current_seed.empty() ? std::vector<std::unique_ptr<Account>>{} : load_seed(s.current_seed);
  clear_controls(s);
}

// Leaves the accounts and the seed folder alone. Callers run it after replacing the accounts, so
// that no token or consent setting still refers to an account from the old set.
void clear_controls(FakeState& s) {
  s.tokens.clear();
  s.faults.clear();
  s.quota.clear();
  s.log.clear();
  s.consent = {};
}

void add_control_routes(Router& router, FakeState& s) {
  add_state_routes(router, s);
  add_generate_route(router, s);
  add_token_routes(router, s);
  add_fault_routes(router, s);
  add_quota_routes(router, s);
  add_log_routes(router, s);
  add_consent_routes(router, s);
}

}  // namespace nova::google_fake
