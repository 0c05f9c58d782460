// The first step of adding an account when no sign-in can be prepared: it ends with the error
// and opens no window.
#include "Accounts/AddAccount/VLMStartAddAccountMacOperation.h"
#include "Accounts/Google/VLMGmailUtility.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Platform/Dispatch/MainQueue.h"

#include <gtest/gtest.h>

TEST(StartAddAccount, NoRandomBytesEndsTheStepWithTheErrorAndNoWindow) {
  VLMGmailUtility::random_bytes = [](unsigned char*, size_t) { return false; };
  auto step = std::make_shared<VLMStartAddAccountMacOperation>();
  step->open_sign_in();
  nova::drain_main_queue();
  VLMGmailUtility::random_bytes = nullptr;
  EXPECT_TRUE(step->is_finished());
  ASSERT_TRUE(step->error());
  EXPECT_TRUE(step->error()->is(gmail_error::create_ouath_config)) << step->error()->text();
  EXPECT_FALSE(step->window_controller);
}
