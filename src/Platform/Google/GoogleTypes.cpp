#include "Platform/Google/GoogleTypes.h"

#include "Platform/Google/RetryAfter.h"
#include "Platform/Net/UrlEncoding.h"

#include <nlohmann/json.hpp>

namespace nova::google {

Query Query::get(std::string path, net::HeaderList parameters) {
  Query query;
  query.path = std::move(path);
  query.parameters = std::move(parameters);
  return query;
}

Query Query::with_body(std::string method, std::string path, std::string json_body, net::HeaderList parameters) {
  Query query;
  query.method = std::move(method);
  query.path = std::move(path);
  query.json_body = std::move(json_body);
  query.parameters = std::move(parameters);
  query.changes_state = true;
  return query;
}

std::string Query::path_and_query() const {
  if (parameters.empty()) return path;
  return path + "?" + net::query_string(parameters);
}

std::string GoogleError::description() const {
  if (transport) return "transport " + transport->text();
  std::string text = "http " + std::to_string(http_status);
  if (code) text += " code " + std::to_string(*code);
  if (!status.empty()) text += " " + status;
  if (!message.empty()) text += ": " + message;
  for (const auto& item : errors) {
    if (!item.reason.empty()) text += " [" + item.reason + "]";
  }
  return text;
}

GoogleError GoogleError::from_answer(long http_status, std::string_view body) {
  GoogleError error;
  error.http_status = http_status;
  nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
  if (json.is_object() && json.contains("error")) {
    const nlohmann::json& e = json["error"];
    if (e.is_object()) {
      if (e.contains("code") && e["code"].is_number_integer()) error.code = e["code"].get<int>();
      if (e.contains("message") && e["message"].is_string()) error.message = e["message"].get<std::string>();
      if (e.contains("status") && e["status"].is_string()) error.status = e["status"].get<std::string>();
      if (e.contains("errors") && e["errors"].is_array()) {
        for (const auto& item : e["errors"]) {
          if (!item.is_object()) continue;
          GoogleErrorItem entry;
          entry.domain = item.value("domain", "");
          entry.reason = item.value("reason", "");
          entry.message = item.value("message", "");
          error.errors.push_back(std::move(entry));
        }
      }
    } else if (e.is_string()) {  // the OAuth endpoints answer {"error":"invalid_grant", …}
      error.status = e.get<std::string>();
      error.message = json.value("error_description", "");
      error.code = static_cast<int>(http_status);
    }
  }
  return error;
}

GoogleError GoogleError::from_answer(long http_status, std::string_view body,
                                     std::optional<std::string_view> retry_after) {
  GoogleError error = from_answer(http_status, body);
  const auto now = std::chrono::system_clock::now();
  if (retry_after) error.retry_after = parse_retry_after(*retry_after, now);
  if (!error.retry_after && error.is_rate_limited()) error.retry_after = retry_after_in_message(error.message, now);
  return error;
}

bool GoogleError::is_rate_limited() const {
  if (transport) return false;
  if (http_status == 429) return true;
  if (http_status != 403) return false;
  for (const auto& item : errors) {
    if (item.reason == "rateLimitExceeded" || item.reason == "userRateLimitExceeded") return true;
  }
  return false;
}

GoogleError GoogleError::from_transport(net::HttpError transport_error) {
  GoogleError error;
  error.message = transport_error.message;
  error.transport = std::move(transport_error);
  return error;
}

}  // namespace nova::google
