// What a REST service asks of an account's authorization: a current access token.
#pragma once

#include "Platform/Google/GoogleTypes.h"

#include <functional>
#include <optional>
#include <string>

namespace nova::google {

class Authorizer {
 public:
  using TokenHandler = std::function<void(std::optional<std::string> token, std::optional<GoogleError> error)>;

  virtual ~Authorizer() = default;
  // Hands over a valid access token (refreshing it first when it has expired), or the error that
  // prevents one. May answer on any thread.
  virtual void access_token(TokenHandler handler) = 0;
  // The server refused `token` (401): it must not be handed out again.
  virtual void token_rejected(const std::string& token) = 0;
};

// An authorizer with a fixed token (tests and calls that need none).
class StaticAuthorizer final : public Authorizer {
 public:
  explicit StaticAuthorizer(std::string token) : token_(std::move(token)) {}
  void access_token(TokenHandler handler) override { handler(token_, std::nullopt); }
  void token_rejected(const std::string&) override {}

 private:
  std::string token_;
};

}  // namespace nova::google
