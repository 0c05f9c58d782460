// The service's own view of one HTTP exchange, independent of the socket library, so that a
// request read from the network and a request unpacked from a batch take the same road.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nova::google_fake {

using HeaderList = std::vector<std::pair<std::string, std::string>>;
using QueryParams = std::multimap<std::string, std::string>;

struct ApiRequest {
  std::string method;  // upper case
  std::string path;    // as sent: percent-encoded, without the query
  std::string query;   // as sent, without "?"
  QueryParams params;  // the decoded query
  HeaderList headers;
  std::string body;
  std::string base_url;  // "http://" + the Host header: where absolute links point

  // The first value of a header (names compared without case), or nullopt.
  std::optional<std::string> header(std::string_view name) const;
  // The first value of a query parameter, or nullopt.
  std::optional<std::string> param(std::string_view name) const;
  std::vector<std::string> params_named(std::string_view name) const;
};

struct ApiResponse {
  int status = 200;
  HeaderList headers;
  std::string content_type;
  std::string body;
  bool drop_connection = false;  // close the connection without a complete answer

  static ApiResponse json(int status, const nlohmann::json& body);
  static ApiResponse no_content();
  static ApiResponse text(int status, std::string content_type, std::string body);
  static ApiResponse redirect(const std::string& location);
  static ApiResponse dropped();
};

// A failure with the status, message and reason of Google's error body. Thrown by the
// service's handlers and turned into the error answer by the request pipeline.
struct ApiError {
  int status;
  std::string message;
  std::string reason;  // empty: the usual reason for the status
};

ApiError not_found();
ApiError bad_request(std::string message, std::string reason = "invalidArgument");

// Google's JSON error body {"error":{"code","message","errors":[…],"status"}} for a status.
ApiResponse google_error(int status, const std::string& message, const std::string& reason = {},
                         const std::string& domain = "global");
ApiResponse google_error(const ApiError& error);
// The status text of the error body ("NOT_FOUND") and the reason phrase ("Not Found").
std::string google_status_name(int status);
std::string reason_phrase(int status);

QueryParams parse_query(std::string_view query);
// Reads a JSON request body; an empty body is an empty object; bad JSON is a 400.
nlohmann::json parse_json_body(const std::string& body);

}  // namespace nova::google_fake
