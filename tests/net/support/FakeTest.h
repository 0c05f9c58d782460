// The base of the tests: one google-fake per test program started with the test fixture
// mailbox, reset before every test, and small helpers for the calls the tests make.
#pragma once

#include "support/DiscoveryChecker.h"
#include "support/FakeProcess.h"
#include "support/GoogleClient.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace nova::test {

inline const std::string alice_mail = "alice@example.org";
inline const std::string bob_mail = "bob@example.net";
inline const std::string gmail = "/gmail/v1/users/me";

class FakeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { process_ = std::make_unique<FakeProcess>(fixture("google-fake-mailbox")); }
  static void TearDownTestSuite() { process_.reset(); }

  void SetUp() override {
    client_ = std::make_unique<GoogleClient>(process_->host(), process_->port());
    client_->reset();
    token_ = client_->token_for(alice_mail);
  }

  GoogleClient& client() { return *client_; }
  const std::string& token() const { return token_; }
  const FakeProcess& process() const { return *process_; }

  // A Gmail call as alice that must answer 200; its JSON body.
  nlohmann::json ok(const std::string& path) {
    const Reply reply = client_->get(path, token_);
    EXPECT_EQ(reply.status, 200) << path << ": " << reply.body;
    return reply.json;
  }
  nlohmann::json ok(const std::string& method, const std::string& path, const nlohmann::json& body) {
    const Reply reply = client_->send_json(method, path, body, token_);
    EXPECT_EQ(reply.status, 200) << method << " " << path << ": " << reply.body;
    return reply.json;
  }

  // The id of the one message that a search finds (spam and trash included).
  std::string message_id(const std::string& query);
  std::string thread_id(const std::string& query);

 private:
  static inline std::unique_ptr<FakeProcess> process_;
  std::unique_ptr<GoogleClient> client_;
  std::string token_;
};

std::string url_encode(const std::string& text);

// Expects `body` to fit the method's response schema and to carry the `required` fields.
void expect_shape(const DiscoveryChecker& checker, const std::string& method_id, const nlohmann::json& body,
                  const std::vector<std::string>& required);

}  // namespace nova::test
