/*
 * Routes each request to one of three paths: control calls, batches, or single API calls. A single
 * call is logged, may have a fault applied, then is matched to a route and run with its token and
 * quota checked. A batch is split into parts that go through that same single-call path one by
 * one, so each can meet its own fault and gets its own log entry. The mutex is not recursive:
 * run_route expects it held, while handle_call, handle_batch and handle_control take it themselves
 * and must be entered without it.
 */
#include "server/GoogleFake.h"

#include "auth/OAuthRoutes.h"
#include "calendar/CalendarRoutes.h"
#include "contacts/ContactsRoutes.h"
#include "control/ControlRoutes.h"
#include "core/Encoding.h"
#include "gmail/GmailRoutes.h"
#include "server/Batch.h"

#include <algorithm>
#include <thread>

namespace nova::google_fake {

namespace {

const char* const missing_credentials =
    "Request is missing required authentication credential. Expected OAuth 2 access token, login cookie or other "
    "valid authentication credential.";
const char* const invalid_credentials =
    "Request had invalid authentication credentials. Expected OAuth 2 access token, login cookie or other valid "
    "authentication credential.";

// Tells a missing token from a rejected one, in both the error body and the WWW-Authenticate
// challenge; only a rejected token adds error="invalid_token".
ApiResponse unauthenticated(bool token_given) {
  ApiResponse response = google_error(401, token_given ? invalid_credentials : missing_credentials,
                                      token_given ? "authError" : "required");
  response.headers.emplace_back("WWW-Authenticate",
                                token_given ? "Bearer realm=\"https://accounts.google.com/\", error=\"invalid_token\""
                                            : "Bearer realm=\"https://accounts.google.com/\"");
  return response;
}

// The bearer token of a request: the Authorization header, else the access_token parameter.
std::string bearer_token(const ApiRequest& request) {
  if (const auto header = request.header("Authorization")) {
    // "Bearer " is 7 characters, so at least one more must follow. An Authorization header of
    // another scheme yields an empty token, with no fallback to the query parameters.
    if (header->size() > 7 && iequals(header->substr(0, 7), "Bearer ")) return trim(header->substr(7));
    return {};
  }
  return request.param("access_token").value_or(request.param("oauth_token").value_or(""));
}

struct BatchEndpoint {
  const char* path;
  const char* api_prefix;  // the paths its parts may call
};
// Paths are compared whole, so the order of entries does not matter. The bare "/batch" has the
// prefix "/", which lets its parts mix APIs.
constexpr BatchEndpoint batch_endpoints[] = {
    {"/batch/gmail/v1", "/gmail/v1/"},
    {"/batch/calendar/v3", "/calendar/v3/"},
    {"/batch", "/"},
};

// Paths that must never reach the API router: control calls and whatever starts with "/batch".
// This also stops a batch part from opening another batch.
bool is_internal_path(const std::string& path) {
  return path.rfind("/_fake/", 0) == 0 || path == "/_fake" || path.rfind("/batch", 0) == 0;
}

}  // namespace

GoogleFake::GoogleFake(Options options) {
  state_.options = std::move(options);
  state_.id_token_key = random_token(32);
  // Must be set before reset_state, since a reset goes back to this seed.
  state_.current_seed = state_.options.seed_dir;
  reset_state(state_);
  add_oauth_routes(api_, state_);
  add_gmail_profile_routes(api_, state_);
  add_gmail_label_routes(api_, state_);
  add_gmail_message_routes(api_, state_);
  add_gmail_thread_routes(api_, state_);
  add_gmail_draft_routes(api_, state_);
  add_calendar_routes(api_, state_);
  add_contacts_routes(api_, state_);
  add_control_routes(control_, state_);
}

ApiResponse GoogleFake::handle(const ApiRequest& request) {
  if (request.path.rfind("/_fake/", 0) == 0) return handle_control(request);
  // Only a POST to an exact batch path counts as a batch; a GET of "/batch" falls through to
  // handle_call and gets a 404.
  if (request.method == "POST") {
    for (const auto& endpoint : batch_endpoints) {
      if (request.path == endpoint.path) return handle_batch(request, endpoint.api_prefix);
    }
  }
  return handle_call(request, 0, {});
}

ApiResponse GoogleFake::handle_control(const ApiRequest& request) {
  // Held through the handler, so a control call never interleaves with an API handler. Control
  // calls are neither logged nor subject to faults here.
  std::lock_guard lock(mutex_);
  const auto match = control_.match(request.method, request.path);
  if (!match) return google_error(404, "No such control endpoint: " + request.method + " " + request.path);
  CallContext context{request, match->path};
  try {
    return match->route->handler(context);
  } catch (const ApiError& error) {
    return google_error(error);
  } catch (const std::exception& error) {
    return google_error(400, error.what());
  }
}

ApiResponse GoogleFake::run_route(const ApiRequest& request, const RouteMatch& match, std::string& account_email) {
  const Route& route = *match.route;
  CallContext context{request, match.path};
  if (route.access == Access::bearer) {
    const std::string token = bearer_token(request);
    AccessGrant grant;
    if (token.empty()) return unauthenticated(false);
    if (state_.tokens.lookup(token, &grant) != TokenStore::Lookup::valid) return unauthenticated(true);
    context.account = state_.account(grant.account);
    // A token can outlive its account, for instance when the state has changed since it was
    // issued; that reads as an invalid token.
    if (!context.account) return unauthenticated(true);
    // Set before the quota is spent, so that a call refused for quota is still logged under its
    // account.
    account_email = context.account->profile.email;
    // Units are charged before the handler runs, so a call that then fails has cost them too.
    if (auto spent = state_.quota.spend(account_email, route.quota_units)) return *spent;
  }
  try {
    return route.handler(context);
  } catch (const ApiError& error) {
    return google_error(error);
  } catch (const std::exception& error) {
    return google_error(500, std::string("Backend Error: ") + error.what(), "backendError");
  }
}

// A batch_parent of 0 means a call outside a batch; otherwise it is the log number of the
// enclosing batch.
ApiResponse GoogleFake::handle_call(const ApiRequest& request, int batch_parent, const std::string& content_id) {
  int seq = 0;
  std::optional<FaultRule> fault;
  {
    std::lock_guard lock(mutex_);
    seq = state_.log.begin(request, batch_parent, content_id);
    // The rule is held by value, because the lock is released before the fault is acted on.
    fault = state_.faults.take(request.method, request.path, batch_parent != 0);
  }
  if (fault && fault->delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(fault->delay_ms));

  // Locked again only after the delay, so other calls can proceed meanwhile. The token, quota and
  // account are looked up now and reflect changes made during the wait.
  std::lock_guard lock(mutex_);
  const auto match = is_internal_path(request.path) ? std::nullopt : api_.match(request.method, request.path);
  const std::string api_method = match ? match->route->api_method : std::string();
  std::string account;
  ApiResponse response;
  // A fault with an action replaces the route entirely: no quota is spent and no handler runs. A
  // rule that only delays falls through to the normal answer.
  if (fault && fault->action == FaultRule::Action::drop) {
    response = ApiResponse::dropped();
  } else if (fault && fault->action == FaultRule::Action::status) {
    response = google_error(fault->status, fault->message.empty() ? reason_phrase(fault->status) : fault->message,
                            fault->reason);
  } else if (fault && fault->action == FaultRule::Action::expired_token) {
    state_.tokens.expire_token(bearer_token(request));  // the token has just run out
    response = unauthenticated(true);
  } else if (!match) {
    response = google_error(404, "Not Found", "notFound");
  } else {
    response = run_route(request, *match, account);
  }
  // A dropped connection is logged as status 0, as the client never gets a complete answer.
  state_.log.finish(seq, response.drop_connection ? 0 : response.status, api_method, account, fault ? fault->id : 0);
  return response;
}

ApiResponse GoogleFake::handle_batch(const ApiRequest& request, const std::string& api_prefix) {
  int seq = 0;
  std::optional<FaultRule> fault;
  {
    std::lock_guard lock(mutex_);
    seq = state_.log.begin(request, 0, {});
    fault = state_.faults.take(request.method, request.path, false);
  }
  if (fault && fault->delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(fault->delay_ms));
  // Closes the batch's log entry on each exit below. It takes the mutex itself, so callers must
  // not hold it; parts is -1 when the body was not parsed, which leaves the part count unset.
  auto finish = [&](ApiResponse response, int parts) {
    std::lock_guard lock(mutex_);
    if (parts >= 0) state_.log.set_batch_parts(seq, parts);
    state_.log.finish(seq, response.drop_connection ? 0 : response.status, "batch", {}, fault ? fault->id : 0);
    return response;
  };
  // A fault on the batch itself answers for the whole batch before its body is parsed, so no part
  // runs.
  if (fault && fault->action == FaultRule::Action::drop) return finish(ApiResponse::dropped(), -1);
  if (fault && fault->action == FaultRule::Action::expired_token) {
    {
      std::lock_guard lock(mutex_);
      state_.tokens.expire_token(bearer_token(request));
    }
    return finish(unauthenticated(true), -1);
  }
  if (fault && fault->action == FaultRule::Action::status) {
    return finish(google_error(fault->status, fault->message.empty() ? reason_phrase(fault->status) : fault->message,
                               fault->reason),
                  -1);
  }

  std::vector<BatchPart> parts;
  try {
    parts = parse_batch(request);
  } catch (const ApiError& error) {
    return finish(google_error(error), -1);
  }
  const int count = static_cast<int>(parts.size());
  if (parts.empty()) return finish(google_error(400, "A batch request holds at least one part."), count);
  // 100 parts pass and 101 are refused, before any of them has run.
  if (parts.size() > max_batch_parts) {
    return finish(
        google_error(400, "Too many requests in the batch: the limit is " + std::to_string(max_batch_parts) + "."),
        count);
  }

  std::vector<std::pair<std::string, ApiResponse>> answers;
  for (auto& part : parts) {
    ApiRequest& inner = part.request;
    inner.base_url = request.base_url;
    // A part's own Authorization header wins; otherwise it inherits the batch's header, so parts
    // may act for different accounts.
    if (!inner.header("Authorization")) {
      if (const auto auth = request.header("Authorization")) inner.headers.emplace_back("Authorization", *auth);
    }
    // A part outside the endpoint's API, such as "/calendar/v3/..." sent to "/batch/gmail/v1",
    // gets its own 404 while the rest go on. It skips handle_call, so it has no log entry and uses
    // up no fault.
    if (inner.path.rfind(api_prefix, 0) != 0 || is_internal_path(inner.path)) {
      answers.emplace_back(part.content_id, google_error(404, "Not Found", "notFound"));
      continue;
    }
    ApiResponse answer = handle_call(inner, seq, part.content_id);
    // One dropped part drops the whole batch: later parts never run, but what earlier parts
    // changed stays changed.
    if (answer.drop_connection) return finish(std::move(answer), count);
    answers.emplace_back(part.content_id, std::move(answer));
  }
  // Google answers the parts in no promised order; answering them last first keeps clients honest.
  std::reverse(answers.begin(), answers.end());
  const std::string boundary = "batch_" + random_token(12);
  ApiResponse response =
      ApiResponse::text(200, "multipart/mixed; boundary=" + boundary, compose_batch(answers, boundary));
  return finish(std::move(response), count);
}

}  // namespace nova::google_fake
