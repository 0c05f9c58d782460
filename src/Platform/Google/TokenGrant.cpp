#include "Platform/Google/TokenGrant.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Google/OAuthClient.h"

#include <unordered_map>

namespace nova::google {
namespace {

// The live grants by refresh token. A grant is held by its authorization objects; the table
// only knows it while one of them lives.
struct GrantTable {
  std::mutex mutex;
  std::unordered_map<std::string, std::weak_ptr<TokenGrant>> grants;
};

GrantTable& grant_table() {
  static GrantTable* table = new GrantTable();  // used until the process ends
  return *table;
}

OAuthError no_refresh_token() {
  OAuthError error;
  error.kind = OAuthError::Kind::invalid_answer;
  error.description = "the access token has expired and the authorization holds no refresh token";
  return error;
}

}  // namespace

std::shared_ptr<TokenGrant> TokenGrant::join(const AuthState& state) {
  const std::string& key = state.refresh_token();
  if (key.empty()) return std::make_shared<TokenGrant>(state.last_token_response);
  GrantTable& table = grant_table();
  std::lock_guard lock(table.mutex);
  auto& slot = table.grants[key];
  if (auto live = slot.lock()) return live;
  auto grant = std::make_shared<TokenGrant>(state.last_token_response);
  grant->key_ = key;
  slot = grant;
  return grant;
}

TokenGrant::TokenGrant(TokenResponse tokens) : tokens_(std::move(tokens)) {}

TokenGrant::~TokenGrant() {
  if (key_.empty()) return;
  GrantTable& table = grant_table();
  std::lock_guard lock(table.mutex);
  auto found = table.grants.find(key_);
  // The slot may already name a newer grant of the same refresh token.
  if (found != table.grants.end() && found->second.expired()) table.grants.erase(found);
}

TokenResponse TokenGrant::tokens() const {
  std::lock_guard lock(mutex_);
  return tokens_;
}

void TokenGrant::access_token(const RefreshClient& client, const std::string& client_id, TokenHandler handler) {
  std::string refresh_token;
  {
    std::unique_lock lock(mutex_);
    AuthState current;
    current.last_token_response = tokens_;
    if (!rejected_ && !current.needs_refresh(std::chrono::system_clock::now(), refresh_margin)) {
      std::string token = tokens_.access_token;
      lock.unlock();
      handler(std::move(token), std::nullopt);
      return;
    }
    if (tokens_.refresh_token.empty()) {
      lock.unlock();
      handler(std::nullopt, no_refresh_token());
      return;
    }
    waiting_.push_back(std::move(handler));
    if (refreshing_) return;
    refreshing_ = true;
    refresh_token = tokens_.refresh_token;
  }

  OAuthClientSettings settings;
  settings.token_endpoint = client.token_endpoint;
  settings.callback_queue = DispatchQueue::global();
  OAuthClient oauth = settings.token_endpoint.empty() ? OAuthClient::google(settings.callback_queue)
                                                       : OAuthClient(std::move(settings));
  // The completion holds the grant, so it lives until its refresh has answered.
  auto self = shared_from_this();
  oauth.refresh(refresh_token, client_id.empty() ? client.client_id : client_id, client.client_secret,
                [self](std::optional<TokenResponse> response, std::optional<OAuthError> error) {
                  self->refreshed(std::move(response), std::move(error));
                });
}

void TokenGrant::refreshed(std::optional<TokenResponse> response, std::optional<OAuthError> error) {
  std::vector<TokenHandler> waiting;
  std::string token;
  {
    std::lock_guard lock(mutex_);
    refreshing_ = false;
    if (response) {
      AuthState merged;
      merged.last_token_response = tokens_;
      merged.update(std::move(*response));
      tokens_ = std::move(merged.last_token_response);
      rejected_ = false;
      token = tokens_.access_token;
    }
    waiting.swap(waiting_);
  }
  for (auto& handler : waiting) {
    if (error || token.empty()) {
      handler(std::nullopt, error.value_or(no_refresh_token()));
    } else {
      handler(token, std::nullopt);
    }
  }
}

void TokenGrant::token_rejected(const std::string& token) {
  std::lock_guard lock(mutex_);
  if (!token.empty() && token == tokens_.access_token) rejected_ = true;
}

}  // namespace nova::google
