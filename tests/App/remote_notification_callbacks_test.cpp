// The application delegate's remote-notification callbacks: the device token as hex in the
// configuration, the registration failure of this desktop, a push pass per registration answer,
// and the inbox refresh a received notification asks for.
#include "App/Delegate/VLMRemoteNotificationCallbacks.h"

#include "Core/Config/VLMConfig.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Sync/Cycle/VLMAppCycleManager.h"
#include "Sync/Push/VLMPushMultipleAccountOperation.h"
#include "support/LogCapture.h"

#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

namespace {

class RemoteNotificationCallbacksTest : public ::testing::Test {
 protected:
  void SetUp() override { cycle->refresh_push_queue.set_suspended(true); }
  void TearDown() override {
    cycle->refresh_push_queue.set_suspended(false);
    cycle->refresh_push_queue.wait_until_all_operations_are_finished();
    service.set_delegate({});
    nova::drain_main_queue();
  }

  VLMRemoteNotificationCallbacks::Targets targets() {
    VLMRemoteNotificationCallbacks::Targets t;
    t.config = &config;
    t.cycle = cycle;
    t.service = &service;
    t.refresh_inbox = [this](const std::string& mail) { refreshed.push_back(mail); };
    return t;
  }

  nova::test::LogCapture log;
  VLMConfig config;
  std::shared_ptr<VLMAppCycleManager> cycle = std::make_shared<VLMAppCycleManager>();
  nova::RemoteNotifications service;
  std::vector<std::string> refreshed;
};

TEST(RemoteNotificationToken, EveryByteIsTwoLowerCaseHexDigitsWithNoSeparator) {
  EXPECT_EQ(VLMRemoteNotificationCallbacks::token_text({0x0A, 0xFF, 0x00}), "0aff00");
  EXPECT_EQ(VLMRemoteNotificationCallbacks::token_text({}), "");
  std::vector<std::uint8_t> long_token(32);
  for (std::size_t i = 0; i < long_token.size(); ++i) long_token[i] = static_cast<std::uint8_t>(i * 8);
  const std::string text = VLMRemoteNotificationCallbacks::token_text(long_token);
  EXPECT_EQ(text.size(), 64u);
  EXPECT_EQ(text.substr(0, 8), "00081018");
  EXPECT_EQ(text.substr(56), "e0e8f0f8");
}

TEST_F(RemoteNotificationCallbacksTest, TheStartUpFailureAndALaterTokenQueueTwoPushPassesOneAtATime) {
  config.apn_token = "kept";
  auto callbacks = VLMRemoteNotificationCallbacks::register_at_startup(targets());
  nova::drain_main_queue();
  EXPECT_NE(log.text().find("didFailToRegisterForRemoteNotificationsWithError no remote notification service on this desktop"),
            std::string::npos);
  EXPECT_EQ(config.apn_token, "kept");  // a failure leaves the token
  EXPECT_FALSE(config.notification_user_permission_enabled);
  EXPECT_EQ(cycle->refresh_push_queue.operation_count(), 1u);

  service.inject_device_token({0x0A, 0xFF, 0x00}, nova::RemoteNotificationTypes::alert);
  nova::drain_main_queue();
  EXPECT_EQ(config.apn_token, "0aff00");
  EXPECT_TRUE(config.notification_user_permission_enabled);
  const auto passes = cycle->refresh_push_queue.operations();
  ASSERT_EQ(passes.size(), 2u);
  for (const auto& pass : passes) EXPECT_TRUE(std::dynamic_pointer_cast<VLMPushMultipleAccountOperation>(pass));
  EXPECT_EQ(cycle->refresh_push_queue.max_concurrent_operation_count(), 1);

  cycle->refresh_push_queue.set_suspended(false);
  for (const auto& pass : passes) pass->wait_until_finished();
  EXPECT_TRUE(refreshed.empty());
}

TEST_F(RemoteNotificationCallbacksTest, ATokenWithoutAllowedTypesRecordsNoPermission) {
  auto callbacks = std::make_shared<VLMRemoteNotificationCallbacks>(targets());
  service.set_delegate(callbacks);
  config.notification_user_permission_enabled = true;
  service.inject_device_token({0x01});
  nova::drain_main_queue();
  EXPECT_EQ(config.apn_token, "01");
  EXPECT_FALSE(config.notification_user_permission_enabled);
  EXPECT_EQ(cycle->refresh_push_queue.operation_count(), 1u);
}

TEST_F(RemoteNotificationCallbacksTest, OnlyANonEmptyTextUnderMailRefreshesThatInboxOnce) {
  auto callbacks = std::make_shared<VLMRemoteNotificationCallbacks>(targets());
  service.set_delegate(callbacks);
  const std::vector<nlohmann::json> ignored = {
      {{"mail", ""}}, {{"mail", 42}}, {{"mail", nullptr}}, {{"other", "alice@example.org"}},
      nlohmann::json::object(), nlohmann::json::array({"alice@example.org"}),
  };
  for (const auto& payload : ignored) service.inject_notification(payload);
  nova::drain_main_queue();
  EXPECT_TRUE(refreshed.empty());

  service.inject_notification({{"mail", "alice@example.org"}, {"aps", {{"badge", 1}}}});
  nova::drain_main_queue();
  EXPECT_EQ(refreshed, std::vector<std::string>{"alice@example.org"});
  EXPECT_NE(log.text().find("didReceiveRemoteNotification "), std::string::npos);
  EXPECT_EQ(cycle->refresh_push_queue.operation_count(), 0u);
}

}  // namespace
