#include "Platform/Google/OAuthClient.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Google/GoogleEndpoints.h"
#include "Platform/Net/HttpClient.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace nova::google {

namespace {

std::string string_field(const nlohmann::json& object, const char* name) {
  const auto it = object.find(name);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// True when a text has a control character (CR, LF, NUL, DEL and the rest below a blank).
bool has_control_character(std::string_view text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) return true;
  }
  return false;
}

}  // namespace

OAuthClient::OAuthClient(OAuthClientSettings settings) : settings_(std::move(settings)) {}

OAuthClient OAuthClient::google(std::shared_ptr<DispatchQueue> callback_queue) {
  OAuthClientSettings settings;
  settings.token_endpoint = GoogleEndpoints::shared().oauth_token + "/oauth2/v4/token";
  settings.callback_queue = std::move(callback_queue);
  return OAuthClient(std::move(settings));
}

std::shared_ptr<net::HttpTask> OAuthClient::exchange_code(const std::string& code, const std::string& redirect_uri,
                                                          const std::string& client_id,
                                                          const std::string& client_secret,
                                                          const std::string& code_verifier,
                                                          TokenHandler handler) const {
  TokenRequest request;
  request.grant_type = "authorization_code";
  request.code = code;
  request.redirect_uri = redirect_uri;
  request.client_id = client_id;
  request.client_secret = client_secret;
  request.code_verifier = code_verifier;
  return perform(std::move(request), std::move(handler));
}

std::shared_ptr<net::HttpTask> OAuthClient::refresh(const std::string& refresh_token, const std::string& client_id,
                                                    const std::string& client_secret, TokenHandler handler) const {
  TokenRequest request;
  request.grant_type = "refresh_token";
  request.refresh_token = refresh_token;
  request.client_id = client_id;
  request.client_secret = client_secret;
  return perform(std::move(request), std::move(handler));
}

std::shared_ptr<net::HttpTask> OAuthClient::perform(TokenRequest request, TokenHandler handler) const {
  if (request.token_endpoint.empty()) request.token_endpoint = settings_.token_endpoint;
  auto queue = settings_.callback_queue;
  auto deliver = [queue, handler = std::move(handler)](Outcome outcome) {
    if (!handler) return;
    if (queue) {
      queue->async([handler, outcome = std::move(outcome)] { handler(outcome.response, outcome.error); });
    } else {
      handler(std::move(outcome.response), std::move(outcome.error));
    }
  };
  net::HttpClient& http = settings_.http ? *settings_.http : net::HttpClient::shared();
  return http.start(request.http_request(),
                    [deliver](std::optional<net::HttpResponse> response, std::optional<net::HttpError> error) {
                      if (!response) {
                        OAuthError failure;
                        failure.kind = OAuthError::Kind::transport;
                        failure.transport = error.value_or(net::HttpError{});
                        deliver(Outcome{std::nullopt, std::move(failure)});
                        return;
                      }
                      deliver(read_answer(response->status, response->body, std::chrono::system_clock::now()));
                    });
}

OAuthClient::Outcome OAuthClient::read_answer(long status, const std::string& body,
                                              std::chrono::system_clock::time_point received) {
  const nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
  const bool is_object = json.is_object();
  if (status < 200 || status >= 300) {
    OAuthError error;
    error.kind = OAuthError::Kind::server;
    error.http_status = status;
    if (is_object) {
      const auto it = json.find("error");
      if (it != json.end() && it->is_string()) {
        error.error = it->get<std::string>();
        error.description = string_field(json, "error_description");
      } else if (it != json.end() && it->is_object()) {
        // Google's API error shape: {"error": {"code", "message", "status"}}.
        error.error = string_field(*it, "status");
        error.description = string_field(*it, "message");
      }
    }
    return {std::nullopt, std::move(error)};
  }
  TokenResponse response;
  if (is_object) {
    response.access_token = string_field(json, "access_token");
    response.token_type = string_field(json, "token_type");
    response.refresh_token = string_field(json, "refresh_token");
    response.id_token = string_field(json, "id_token");
    response.scope = string_field(json, "scope");
    const auto expires = json.find("expires_in");
    if (expires != json.end() && expires->is_number()) {
      // Clamped before it becomes a duration: a huge number would overflow the clock's ticks.
      const double seconds =
          std::clamp(expires->get<double>(), 0.0, static_cast<double>(max_token_lifetime.count()));
      response.access_token_expiration = received + std::chrono::seconds(static_cast<long long>(seconds));
    }
  }
  if (response.access_token.empty()) {
    OAuthError error;
    error.kind = OAuthError::Kind::invalid_answer;
    error.http_status = status;
    error.description = is_object ? "no access token" : "not JSON";
    return {std::nullopt, std::move(error)};
  }
  // The tokens go into header lines (HTTP, and the IMAP login): a line break or any other
  // control character in one is refused here, before it can reach one.
  for (const std::string* token : {&response.access_token, &response.token_type, &response.refresh_token,
                                   &response.id_token}) {
    if (!has_control_character(*token)) continue;
    OAuthError error;
    error.kind = OAuthError::Kind::invalid_answer;
    error.http_status = status;
    error.description = "a token holds control characters";
    return {std::nullopt, std::move(error)};
  }
  return {std::move(response), std::nullopt};
}

}  // namespace nova::google
