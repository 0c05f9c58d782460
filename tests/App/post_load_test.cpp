#include "App/Delegate/VLMAppDelegate.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

TEST(PostLoad, WithoutAMainControllerTheWiringStopsAfterItsError) {
  nova::test::LogCapture log;
  auto delegate = std::make_shared<VLMAppDelegate>();
  bool registered = false;
  delegate->post_load_targets.register_remote = [&registered] {
    registered = true;
    return std::shared_ptr<VLMRemoteNotificationCallbacks>();
  };
  delegate->app_post_load_interface();
  const std::string text = log.text();
  EXPECT_NE(text.find("app_post_load_interface"), std::string::npos);
  EXPECT_NE(text.find("Nil my_main_controller"), std::string::npos);
  EXPECT_FALSE(delegate->interface_loaded);
  EXPECT_FALSE(delegate->keyboard_events);
  EXPECT_FALSE(registered);
}

}  // namespace
