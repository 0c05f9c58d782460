// Without a reachable Secret Service every call fails with the clear error; nothing falls back.
#include "Platform/System/SecretStore.h"
#include "support/TestFolders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

TEST(NoSecretService, EveryCallFailsWithTheClearError) {
  nova::test::ScratchFolder scratch;
  nova::test::ScopedEnvironment env;
  nova::test::use_private_home(env, scratch.path());
  env.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (scratch / "no-bus").string());
  env.unset("DISPLAY");
  try {
    nova::secrets::application_key("store-key");
    FAIL() << "a key came from nowhere";
  } catch (const nova::secrets::SecretServiceUnavailable& error) {
    EXPECT_THAT(error.what(), ::testing::StartsWith("no secret service available"));
  }
  EXPECT_THROW(nova::secrets::store("x", "x", "secret"), nova::secrets::SecretServiceUnavailable);
  EXPECT_THROW(nova::secrets::lookup("x"), nova::secrets::SecretServiceUnavailable);
  // Nothing was written in the private home instead.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch.path())) {
    EXPECT_FALSE(entry.is_regular_file()) << entry.path();
  }
}
