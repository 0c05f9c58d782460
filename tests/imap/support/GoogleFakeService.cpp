#include "support/GoogleFakeService.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <stdexcept>

namespace nova::test {
namespace {

httplib::Client client_for(int port) {
  httplib::Client client("127.0.0.1", port);
  client.set_connection_timeout(10);
  client.set_read_timeout(10);
  return client;
}

}  // namespace

GoogleFakeService::GoogleFakeService()
    : process_(std::make_unique<FakeProcess>(fixture("google-fake-mailbox"), std::vector<std::string>{}, "127.0.0.1")) {}

GoogleFakeService::~GoogleFakeService() = default;

std::string GoogleFakeService::base_url() const { return process_->base_url(); }

std::pair<std::string, std::string> GoogleFakeService::issue_tokens(const std::string& account, const std::string& client_id,
                                                                    int lifetime_s) const {
  auto client = client_for(process_->port());
  const nlohmann::json body = {{"account", account}, {"client_id", client_id}, {"expires_in", lifetime_s}};
  auto answer = client.Post("/_fake/tokens", body.dump(), "application/json");
  if (!answer || answer->status != 200) throw std::runtime_error("google-fake issued no tokens for " + account);
  const nlohmann::json tokens = nlohmann::json::parse(answer->body);
  return {tokens.at("access_token").get<std::string>(), tokens.at("refresh_token").get<std::string>()};
}

std::string GoogleFakeService::add_fault(const std::string& rule_json) const {
  auto client = client_for(process_->port());
  auto answer = client.Post("/_fake/faults", rule_json, "application/json");
  if (!answer || answer->status != 200) throw std::runtime_error("google-fake took no fault rule");
  return nlohmann::json::parse(answer->body).at("id").dump();
}

std::string GoogleFakeService::introspection_url() const {
  return process_->base_url() + "/oauth2/introspect";
}

std::string GoogleFakeService::issue_token(const std::string& account, int lifetime_s) const {
  auto client = client_for(process_->port());
  const nlohmann::json body = {{"account", account}, {"expires_in", lifetime_s}};
  auto answer = client.Post("/_fake/tokens", body.dump(), "application/json");
  if (!answer || answer->status != 200) throw std::runtime_error("google-fake issued no token for " + account);
  return nlohmann::json::parse(answer->body).at("access_token").get<std::string>();
}

int GoogleFakeService::token_checks() const {
  auto client = client_for(process_->port());
  auto answer = client.Get("/_fake/requests");
  if (!answer || answer->status != 200) throw std::runtime_error("google-fake gave no request log");
  const nlohmann::json log = nlohmann::json::parse(answer->body);
  int checks = 0;
  for (const auto& request : log.at("requests")) {
    if (request.value("api_method", std::string()) == "oauth2.introspect") ++checks;
  }
  return checks;
}

}  // namespace nova::test
