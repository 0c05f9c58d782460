// The base of the account-level tests against google-fake: the process's Google endpoints point
// at the fake, the OAuth client is the tests' own, and helpers give an account's stored
// authorization, its shadow, and what the fake logged.
#pragma once

#include "Accounts/Google/VLMGmailUtility.h"
#include "Accounts/Google/VLMGoogleAuthorizationArchive.h"
#include "Accounts/Google/VLMGoogleServiceTables.h"
#include "Accounts/Google/VLMQueryServiceConnGmailOperation.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/OperationQueue.h"
#include "Platform/Google/GoogleEndpoints.h"
#include "Store/Shadows/VLMAccountShadow.h"
#include "support/FakeTest.h"

#include <future>
#include <map>
#include <mutex>

namespace nova::test {

inline const std::string test_client_id = "nova-net-test.apps.example.com";

// A query operation of either service that notes the queue its completion arrived on.
class RecordingQueryOperation : public VLMQueryServiceConnGmailOperation {
 public:
  bool calendar = false;
  std::string completion_queue;

  bool is_calendar_service() override { return calendar; }
  void query_completed(VLMValue result, std::optional<VLMError> error) override {
    completion_queue = nova::DispatchQueue::current_label();
    VLMQueryServiceConnGmailOperation::query_completed(std::move(result), std::move(error));
  }
};

class AccountNetTest : public FakeTest {
 protected:
  void SetUp() override {
    FakeTest::SetUp();
    nova::google::GoogleEndpoints::set_shared(nova::google::GoogleEndpoints::all_at(process().base_url()));
    VLMGmailUtility::client_id = test_client_id;
    VLMGmailUtility::client_secret = "nova-net-test-secret";
    client().control("DELETE", "/_fake/requests");
  }
  void TearDown() override {
    for (const auto& mail : {alice_mail, bob_mail}) {
      std::promise<void> done;
      VLMGoogleServiceTables::remove_account(mail, [&] { done.set_value(); });
      done.get_future().wait();
    }
    nova::google::GoogleEndpoints::set_shared(nova::google::GoogleEndpoints{});
  }

  // Tokens the fake issues to the tests' client, as a sign-in's auth state.
  nova::google::AuthState issued_state(const std::string& mail, int expires_in = 3599) {
    const nlohmann::json tokens = client().control(
        "POST", "/_fake/tokens", {{"account", mail}, {"client_id", test_client_id}, {"expires_in", expires_in}});
    nova::google::AuthState state;
    state.authorization_response.client_id = test_client_id;
    state.last_token_response.access_token = tokens.at("access_token");
    state.last_token_response.refresh_token = tokens.at("refresh_token");
    state.last_token_response.token_type = "Bearer";
    state.last_token_response.access_token_expiration =
        std::chrono::system_clock::now() + std::chrono::seconds(expires_in);
    return state;
  }

  static nova::data::Bytes stored_authorization(const nova::google::AuthState& state, const std::string& mail) {
    auto authorization = VLMGoogleAuthorizationArchive::make(state, {"Google", "", mail, "1"});
    return VLMGoogleAuthorizationArchive::archive(*authorization);
  }

  static std::shared_ptr<VLMAccountShadow> shadow_of(const std::string& mail, nova::data::Bytes token_data,
                                                     const std::string& zguid = "zguid-net-test") {
    auto shadow = std::make_shared<VLMAccountShadow>();
    shadow->zguid = zguid;
    shadow->mail = shadow->account_mail = mail;
    shadow->tokenData = std::move(token_data);
    return shadow;
  }

  std::shared_ptr<VLMAccountShadow> signed_in_shadow(const std::string& mail, int expires_in = 3599) {
    return shadow_of(mail, stored_authorization(issued_state(mail, expires_in), mail));
  }

  static std::shared_ptr<RecordingQueryOperation> query_op(std::shared_ptr<VLMAccountShadow> shadow,
                                                           nova::google::ServiceQuery query, bool calendar = false) {
    auto op = std::make_shared<RecordingQueryOperation>();
    op->account_shadow = std::move(shadow);
    op->query = std::move(query);
    op->calendar = calendar;
    return op;
  }

  // Runs the operations together and waits until all have finished.
  template <class Op>
  void run(const std::vector<std::shared_ptr<Op>>& ops) {
    queue_.add_operations(ops, true);
  }

  // The fake's request log.
  nlohmann::json requests() { return client().control("GET", "/_fake/requests").at("requests"); }
  // The logged requests of one Gmail method, in order.
  std::vector<nlohmann::json> calls(const std::string& api_method) {
    std::vector<nlohmann::json> found;
    for (const auto& request : requests())
      if (request.value("api_method", "") == api_method) found.push_back(request);
    return found;
  }
  // The values of a query parameter of a logged request, joined by commas; "<none>" without it.
  static std::string param(const nlohmann::json& request, const std::string& name) {
    const auto& params = request.at("params");
    if (!params.contains(name)) return "<none>";
    std::string joined;
    for (const auto& value : params.at(name)) joined += (joined.empty() ? "" : ",") + value.get<std::string>();
    return joined;
  }
  // Each batch as (api_method of its parts, number of parts), in order.
  std::vector<std::pair<std::string, int>> batches() {
    std::vector<std::pair<std::string, int>> found;
    std::map<int, std::size_t> index;
    for (const auto& request : requests()) {
      if (request.value("api_method", "") == "batch") {
        index[request.value("seq", 0)] = found.size();
        found.emplace_back("", request.value("batch_parts", 0));
      } else if (request.contains("batch")) {
        found[index[request.value("batch", 0)]].first = request.value("api_method", "");
      }
    }
    return found;
  }
  int count_requests(const std::string& api_method) {
    int count = 0;
    for (const auto& request : requests()) count += request.value("api_method", "") == api_method;
    return count;
  }

  nova::OperationQueue queue_{"account_net_test"};
};

}  // namespace nova::test
