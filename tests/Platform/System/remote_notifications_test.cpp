// The desktop's remote notifications: a registration is answered with the failure of this
// desktop, and what a test hands in reaches the delegate, all on the main queue.
#include "Platform/System/RemoteNotifications/RemoteNotifications.h"

#include "Platform/Dispatch/MainQueue.h"

#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

namespace {

class Heard : public nova::RemoteNotificationDelegate {
 public:
  void did_register_for_remote_notifications(const std::vector<std::uint8_t>& token) override {
    events.push_back("token " + std::to_string(token.size()));
  }
  void did_fail_to_register_for_remote_notifications(const nova::RemoteNotificationError& error) override {
    events.push_back("failed " + error.message);
  }
  void did_receive_remote_notification(const nlohmann::json& info) override { events.push_back("received " + info.dump()); }
  std::vector<std::string> events;
};

TEST(RemoteNotifications, EveryAnswerComesOnTheMainQueueAndARegistrationFailsOnThisDesktop) {
  nova::RemoteNotifications service;
  auto heard = std::make_shared<Heard>();
  service.set_delegate(heard);
  service.register_for_remote_notifications(nova::RemoteNotificationTypes::badge | nova::RemoteNotificationTypes::alert);
  service.inject_device_token({1, 2, 3}, nova::RemoteNotificationTypes::sound);
  service.inject_notification({{"mail", "alice@example.org"}});
  EXPECT_TRUE(heard->events.empty());  // nothing before the main queue runs
  EXPECT_EQ(service.enabled_types(), nova::RemoteNotificationTypes::sound);
  nova::drain_main_queue();
  EXPECT_EQ(heard->events, (std::vector<std::string>{"failed no remote notification service on this desktop", "token 3",
                                                     R"(received {"mail":"alice@example.org"})"}));
}

TEST(RemoteNotifications, NoTypeIsEnabledUntilATokenSaysSoAndAGoneDelegateHearsNothing) {
  nova::RemoteNotifications service;
  EXPECT_EQ(service.enabled_types(), nova::RemoteNotificationTypes::none);
  auto heard = std::make_shared<Heard>();
  service.set_delegate(heard);
  service.register_for_remote_notifications(nova::RemoteNotificationTypes::alert);
  heard.reset();
  EXPECT_EQ(nova::drain_main_queue(), 1u);  // the answer ran, with nobody to hear it
}

}  // namespace
