#include "Platform/System/SecretKeyProvider.h"
#include "Platform/System/SecretStore.h"

#include <gtest/gtest.h>

using namespace nova::secrets;

TEST(SecretStore, StoresLooksUpReplacesAndClears) {
  clear("test-entry");
  EXPECT_FALSE(lookup("test-entry"));
  store("test-entry", "Nova test entry", "s3cret value");
  EXPECT_EQ(lookup("test-entry"), "s3cret value");
  store("test-entry", "Nova test entry", "other");
  EXPECT_EQ(lookup("test-entry"), "other");
  EXPECT_TRUE(clear("test-entry"));
  EXPECT_FALSE(clear("test-entry"));
  EXPECT_FALSE(lookup("test-entry"));
}

TEST(SecretStore, ApplicationKeyIsMadeOnceAndKept) {
  clear("test-key");
  auto first = application_key("test-key");
  auto second = application_key("test-key");
  EXPECT_EQ(first, second);
  EXPECT_NE(first, decltype(first){});
  clear("test-key");
  EXPECT_NE(application_key("test-key"), first);  // a new key after the old one was removed
}

TEST(SecretStore, DamagedKeyIsReportedNotReplaced) {
  store("test-damaged", "Nova test entry", "not hex");
  EXPECT_THROW(application_key("test-damaged"), SecretServiceUnavailable);
  EXPECT_EQ(lookup("test-damaged"), "not hex");
  clear("test-damaged");
}

TEST(SecretStore, TheStoresKeyIsKeptUnderItsName) {
  nova::secrets::SecretKeyProvider provider;
  const auto key = provider.store_key();
  EXPECT_EQ(provider.store_key(), key);
  EXPECT_EQ(application_key(nova::secrets::SecretKeyProvider::key_name), key);
  EXPECT_TRUE(lookup("store-key"));
}
