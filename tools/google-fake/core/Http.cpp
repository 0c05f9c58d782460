/*
 * Turns raw request text into values that handlers can read, and turns results and failures into
 * responses. The ApiResponse factories set just the fields that their kind of answer needs and
 * leave the others at their defaults. A failure travels as an ApiError, which google_error
 * converts into a JSON body, deriving the status name, and the reason if none was given, from the
 * numeric status. Parameter lookups read the decoded params map, so that map has to be filled from
 * the query before they are called.
 */
#include "core/Http.h"

#include "core/Encoding.h"

#include <nlohmann/json.hpp>

namespace nova::google_fake {

std::optional<std::string> ApiRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (iequals(key, name)) return value;
  }
  return std::nullopt;
}

std::optional<std::string> ApiRequest::param(std::string_view name) const {
  const auto it = params.find(std::string(name));
  if (it == params.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> ApiRequest::params_named(std::string_view name) const {
  std::vector<std::string> values;
  // Values come back in query order, because parse_query emplaces each pair and a multimap puts a
  // new equal key after the existing ones.
  const auto [first, last] = params.equal_range(std::string(name));
  for (auto it = first; it != last; ++it) values.push_back(it->second);
  return values;
}

ApiResponse ApiResponse::json(int status, const nlohmann::json& body) {
  ApiResponse response;
  response.status = status;
  response.content_type = "application/json; charset=UTF-8";
  // The replace handler swaps invalid UTF-8 for U+FFFD. The default handler would throw while
  // serializing, so one bad byte in a string would cost the whole answer.
  response.body = body.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  return response;
}

ApiResponse ApiResponse::no_content() {
  ApiResponse response;
  response.status = 204;
  return response;
}

ApiResponse ApiResponse::text(int status, std::string content_type, std::string body) {
  ApiResponse response;
  response.status = status;
  response.content_type = std::move(content_type);
  response.body = std::move(body);
  return response;
}

ApiResponse ApiResponse::redirect(const std::string& location) {
  ApiResponse response;
  response.status = 302;
  response.headers.emplace_back("Location", location);
  response.content_type = "text/html; charset=UTF-8";
  // The header carries the location as given, but here it sits inside a quoted attribute, so it
  // has to be escaped.
  response.body = "<html><body>Moved <a href=\"" + html_escape(location) + "\">here</a>.</body></html>";
  return response;
}

ApiResponse ApiResponse::dropped() {
  ApiResponse response;
  // The status stays at its default of 200, so whoever sends the response must look at this flag
  // and not at the status.
  response.drop_connection = true;
  return response;
}

ApiError not_found() { return {404, "Requested entity was not found.", "notFound"}; }

ApiError bad_request(std::string message, std::string reason) { return {400, std::move(message), std::move(reason)}; }

std::string google_status_name(int status) {
  switch (status) {
    case 400: return "INVALID_ARGUMENT";
    case 401: return "UNAUTHENTICATED";
    case 403: return "PERMISSION_DENIED";
    case 404: return "NOT_FOUND";
    case 409: return "ALREADY_EXISTS";
    case 412: return "FAILED_PRECONDITION";
    case 429: return "RESOURCE_EXHAUSTED";
    case 501: return "UNIMPLEMENTED";
    case 503: return "UNAVAILABLE";
    case 504: return "DEADLINE_EXCEEDED";
    // Statuses without a case fall back by class: 502 becomes INTERNAL, 405 becomes UNKNOWN.
    default: return status >= 500 ? "INTERNAL" : "UNKNOWN";
  }
}

std::string reason_phrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 412: return "Precondition Failed";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Unknown";
  }
}

namespace {

std::string usual_reason(int status) {
  switch (status) {
    case 400: return "badRequest";
    case 401: return "authError";
    case 403: return "forbidden";
    case 404: return "notFound";
    case 409: return "conflict";
    case 412: return "failedPrecondition";
    case 429: return "rateLimitExceeded";
    default: return status >= 500 ? "backendError" : "unknown";
  }
}

}  // namespace

ApiResponse google_error(int status, const std::string& message, const std::string& reason, const std::string& domain) {
  // The errors array holds one object that repeats the message. With status 404 and an empty
  // reason, the body gets reason "notFound" and status "NOT_FOUND".
  const nlohmann::json error = {
      {"code", status},
      {"message", message},
      {"errors",
       nlohmann::json::array(
           {{{"message", message}, {"domain", domain}, {"reason", reason.empty() ? usual_reason(status) : reason}}})},
      {"status", google_status_name(status)},
  };
  return ApiResponse::json(status, {{"error", error}});
}

ApiResponse google_error(const ApiError& error) { return google_error(error.status, error.message, error.reason); }

QueryParams parse_query(std::string_view query) {
  QueryParams params;
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    // The rest of the query is cut off before the empty-pair check, so the continue below still
    // moves forward. "a=1&&b" yields a with "1" and b with an empty value.
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    if (pair.empty()) continue;
    // Splitting comes before decoding, so an encoded "%26" or "%3D" stays part of its key or
    // value. Only the first "=" separates: "a=b=c" gives a the value "b=c".
    const auto eq = pair.find('=');
    const std::string key = percent_decode(pair.substr(0, eq), true);
    const std::string value = eq == std::string_view::npos ? std::string() : percent_decode(pair.substr(eq + 1), true);
    params.emplace(key, value);
  }
  return params;
}

nlohmann::json parse_json_body(const std::string& body) {
  if (trim(body).empty()) return nlohmann::json::object();
  // With exceptions turned off, a syntax error yields a discarded value, which becomes an ApiError
  // below. Valid JSON of another type, such as "[1]", passes, so callers that need an object must
  // check for one.
  auto json = nlohmann::json::parse(body, nullptr, false);
  if (json.is_discarded()) throw bad_request("Invalid JSON payload received.", "parseError");
  return json;
}

}  // namespace nova::google_fake
