// What a Google REST call is made of and what comes back: queries, errors, single and batch
// results. Bodies stay JSON text here; callers read them with their JSON reader.
#pragma once

#include "Platform/Dispatch/Clock.h"
#include "Platform/Net/HttpTypes.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nova::google {

struct Query {
  std::string method = "GET";
  // The path below the service's base URL, such as "/gmail/v1/users/me/threads".
  std::string path;
  // Query parameters, percent-encoded when sent; a name may repeat (labelIds).
  net::HeaderList parameters;
  std::optional<std::string> json_body;
  // True for calls that change the mailbox (modify, trash, delete, send …): they are retried
  // only when the request cannot have reached the server, or on 429 and 503.
  bool changes_state = false;
  // False: the call is tried once, whatever its failure.
  bool retry = true;

  // A GET of `path`, and a call with a JSON body (which counts as changing state).
  static Query get(std::string path, net::HeaderList parameters = {});
  static Query with_body(std::string method, std::string path, std::string json_body,
                         net::HeaderList parameters = {});
  // The path with its encoded query string.
  std::string path_and_query() const;
};

struct GoogleErrorItem {
  std::string domain;
  std::string reason;
  std::string message;
};

// A failed call: an error status with its decoded body, or a transport error (status 0).
struct GoogleError {
  long http_status = 0;
  // The error body's own code (equal to the status for Google's answers); absent when the
  // answer carried no error body.
  std::optional<int> code;
  std::string message;
  std::string status;  // "NOT_FOUND", "UNAUTHENTICATED" …
  std::vector<GoogleErrorItem> errors;
  std::optional<net::HttpError> transport;
  // The wait the answer's Retry-After header asked for, or for a rate limit the time its message
  // names ("… Retry after 2024-11-12T11:16:42.247Z"); absent without either, or when unreadable.
  std::optional<Duration> retry_after;

  bool is_transport() const { return transport.has_value(); }
  // A refusal for going over a rate limit: any 429, or a 403 whose reason is Gmail's
  // rateLimitExceeded or userRateLimitExceeded (not a daily limit, which a wait does not lift).
  // The server did not act on the call.
  bool is_rate_limited() const;
  bool is_cancelled() const { return transport && transport->kind == net::HttpError::Kind::cancelled; }
  // One line naming status, code and message (never a request's secrets).
  std::string description() const;

  // From an error answer: its status and body ({"error":{"code","message","status","errors"}}).
  static GoogleError from_answer(long http_status, std::string_view body);
  // The same, with the answer's Retry-After header when it had one (and the message's time).
  static GoogleError from_answer(long http_status, std::string_view body, std::optional<std::string_view> retry_after);
  static GoogleError from_transport(net::HttpError error);
};

struct QueryResult {
  long http_status = 0;
  std::string body;  // JSON text of a success; empty for a bodiless success (204)
  std::optional<GoogleError> error;

  bool ok() const { return !error; }
};

// The answer to a batch: each part's outcome keyed by the part's request identifier.
struct BatchResult {
  std::map<std::string, std::string> successes;  // identifier → JSON text ("" for 2xx without body)
  std::map<std::string, GoogleError> failures;   // identifier → error
};

}  // namespace nova::google
