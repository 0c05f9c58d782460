// Without a reachable Secret Service an account's credentials can be neither stored nor read:
// the store is refused its key with the clear error, and nothing falls back to clear text.
#include "Platform/System/SecretKeyProvider.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Setup/VLMStoreStack.h"
#include "support/TestFolders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

using ::testing::HasSubstr;

namespace {

const std::string kAccess = "ya29.no-secret-access";
const std::string kRefresh = "1//no-secret-refresh";

class NoSecretServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    nova::test::use_private_home(env_, scratch_.path());
    // The bus address names a socket that the fixture never creates, so connecting to the session
    // bus fails on any machine, even one with a running secret service.
    env_.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (scratch_ / "no-bus").string());
    // Without a display, D-Bus cannot start a session bus through X11 in place of the unreachable
    // one.
    env_.unset("DISPLAY");
    std::filesystem::create_directories(store_folder());
  }

  std::filesystem::path store_folder() const { return scratch_ / "store"; }
  std::filesystem::path store_file() const { return store_folder() / "NovaOSX.sqlite"; }

  // Stores both tokens twice, as fields of their own and inside the JSON of tokenData, so a search
  // of the files covers either way of leaking them. An error thrown inside the transaction reaches
  // the caller through perform_sync.
  static void write_account(nova::data::Stack& stack) {
    stack.perform_sync([](nova::data::Transaction& t) {
      VLMAccount account = VLMAccount::create(t);
      account.set_mail(std::string("ann@example.org"));
      account.set_tokenAccess(kAccess);
      account.set_tokenRefresh(kRefresh);
      const std::string archive = "{\"access_token\":\"" + kAccess + "\",\"refresh_token\":\"" + kRefresh + "\"}";
      account.set_tokenData(nova::data::Bytes(archive.begin(), archive.end()));
    });
  }

  // Every byte written below the scratch folder.
  std::string everything_written() const {
    // Raw bytes of all regular files, joined without separators. The walk is recursive, so files
    // that SQLite puts beside the database are searched too.
    std::string all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch_.path())) {
      if (entry.is_regular_file()) all += nova::test::read_file(entry.path());
    }
    return all;
  }

  // Members are destroyed in reverse order, so env_ goes first, while the folder its values point
  // into still exists.
  nova::test::ScratchFolder scratch_;
  nova::test::ScopedEnvironment env_;
};

// Returns the message of the exception, or an empty string when nothing was thrown, so that a
// HasSubstr check on the result also fails when the call succeeds.
std::string failure_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& error) {
    return error.what();
  }
  return {};
}

}  // namespace

TEST_F(NoSecretServiceTest, AddingAnAccountFailsWithTheClearErrorAndWritesNothing) {
  {
    // The inner block destroys the stack before the files are searched, so whatever closing the
    // store writes is part of the search.
    auto stack = vlm_open_store_stack(store_file(), std::make_shared<nova::secrets::SecretKeyProvider>());
    EXPECT_THAT(failure_of([&] { write_account(*stack); }), HasSubstr("no secret service available"));
    // The refused write must leave no row behind, and counting accounts has to work even though no
    // key can be had.
    EXPECT_EQ(stack->perform_read([](nova::data::Transaction& t) { return VLMAccount::fetch(t, VLMAccount::request()).size(); }),
              0u);
  }
  const std::string written = everything_written();
  EXPECT_EQ(written.find(kAccess), std::string::npos);
  EXPECT_EQ(written.find(kRefresh), std::string::npos);
  EXPECT_EQ(written.find("ann@example.org"), std::string::npos);
  // Only the store's own files exist: no key or secret was put anywhere else.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch_.path())) {
    if (entry.is_regular_file()) {
      EXPECT_EQ(entry.path().parent_path(), store_folder()) << entry.path();
    }
  }
}

TEST_F(NoSecretServiceTest, OpeningAStoredAccountFailsWithTheClearError) {
  nova::data::StoreKey key;
  key.fill(0x42);
  {
    // The account is first written under a fixed key, because the secret service could not supply
    // one. The block closes this stack before the same file is opened again with the other
    // provider.
    auto stack = vlm_open_store_stack(store_file(), std::make_shared<nova::data::FixedKeyProvider>(key));
    write_account(*stack);
  }
  auto stack = vlm_open_store_stack(store_file(), std::make_shared<nova::secrets::SecretKeyProvider>());
  EXPECT_THAT(failure_of([&] {
                stack->perform_read([](nova::data::Transaction& t) {
                  // The value is dropped, since only the attempt to read it matters. The check
                  // accepts the error from the fetch as well as from the field.
                  for (const VLMAccount& account : VLMAccount::fetch(t, VLMAccount::request())) account.tokenData();
                });
              }),
              HasSubstr("no secret service available"));
}
