// The stored authorization in a real store whose key lives in the Secret Service: it still works
// in a new process, and no token can be read from the store's files or the log.
#include "AccountNetTest.h"
#include "Accounts/Google/VLMFetchUserInfoGmailOperation.h"
#include "Platform/System/SecretKeyProvider.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Setup/VLMStoreStack.h"
#include "support/LogCapture.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace nova::test;
using nova::google::Query;
using nlohmann::json;

namespace {

constexpr const char* kStoreVariable = "NOVA_TEST_STORED_AUTHORIZATION_STORE";
constexpr const char* kFakeVariable = "NOVA_TEST_STORED_AUTHORIZATION_FAKE";

std::shared_ptr<nova::data::Stack> open_store(const std::filesystem::path& file) {
  return vlm_open_store_stack(file, std::make_shared<nova::secrets::SecretKeyProvider>());
}

// Stores alice's account as the add-account chain does: both tokens and the archive.
void store_account(nova::data::Stack& stack, const nova::google::AuthState& state, const nova::data::Bytes& archive) {
  stack.perform_sync([&](nova::data::Transaction& t) {
    VLMAccount account = VLMAccount::create(t);
    account.set_mail(alice_mail);
    account.set_tokenAccess(state.access_token());
    account.set_tokenRefresh(state.refresh_token());
    account.set_tokenData(archive);
  });
}

std::shared_ptr<VLMAccountShadow> stored_shadow(nova::data::Stack& stack) {
  return stack.perform_read([](nova::data::Transaction& t) {
    auto accounts = VLMAccount::fetch(t, VLMAccount::request());
    if (accounts.size() != 1) throw std::runtime_error("the store holds " + std::to_string(accounts.size()) + " accounts");
    return VLMAccountShadow::make(accounts.front());
  });
}

// Alice's profile through her stored account; the e-mail address it names.
std::string profile_mail(nova::OperationQueue& queue, std::shared_ptr<VLMAccountShadow> shadow) {
  auto op = std::make_shared<VLMQueryServiceConnGmailOperation>();
  op->account_shadow = std::move(shadow);
  op->query = Query::get(gmail + "/profile");
  queue.add_operations(std::vector{op}, true);
  if (op->error()) return "error: " + op->error()->text();
  return json::parse(*op->result().get<std::string>()).at("emailAddress");
}

class StoredAuthorizationNetTest : public AccountNetTest {
 protected:
  std::filesystem::path store_file() const { return folder_ / "NovaOSX.sqlite"; }

  // Every byte of the store's files.
  std::string store_dump() const {
    std::string all;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
      if (entry.is_regular_file()) all += read_file(entry.path());
    }
    return all;
  }

  ScratchFolder folder_;
};

}  // namespace

TEST_F(StoredAuthorizationNetTest, TheStoredAuthorizationWorksInANewProcess) {
  const auto state = issued_state(alice_mail);
  {
    auto stack = open_store(store_file());
    store_account(*stack, state, stored_authorization(state, alice_mail));
  }
  // The access token the account was stored with no longer works: the new process must refresh.
  client().control("POST", "/_fake/tokens/expire", {{"account", alice_mail}});
  client().control("DELETE", "/_fake/requests");

  nova::test::ScopedEnvironment env;
  env.set(kStoreVariable, store_file().string());
  env.set(kFakeVariable, process().base_url());
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string log = (folder_ / "child.log").string();
  const std::string command =
      "'" + self + "' --gtest_filter=StoredAuthorizationChild.* --gtest_also_run_disabled_tests > '" + log + "' 2>&1";
  const int status = std::system(command.c_str());
  EXPECT_EQ(status, 0) << read_file(log);
  EXPECT_NE(read_file(log).find("[  PASSED  ] 1 test"), std::string::npos) << read_file(log);
  EXPECT_EQ(count_requests("oauth2.token"), 1);
  EXPECT_EQ(count_requests("gmail.users.getProfile"), 2);  // refused, then answered with the new token
}

// The second process of the test above: it opens the store with the key from the Secret Service
// and uses the account. It runs only when the test above starts it.
TEST(StoredAuthorizationChild, DISABLED_UsesTheStoredAccount) {
  const char* store = std::getenv(kStoreVariable);
  const char* fake = std::getenv(kFakeVariable);
  if (!store || !fake) GTEST_SKIP() << "run by StoredAuthorizationNetTest.TheStoredAuthorizationWorksInANewProcess";
  nova::google::GoogleEndpoints::set_shared(nova::google::GoogleEndpoints::all_at(fake));
  VLMGmailUtility::client_id = test_client_id;
  auto stack = open_store(store);
  nova::OperationQueue queue("stored_authorization_child");
  EXPECT_EQ(profile_mail(queue, stored_shadow(*stack)), alice_mail);
}

TEST_F(StoredAuthorizationNetTest, NoTokenCanBeReadFromTheStoreFilesOrTheLog) {
  LogCapture log;
  const auto state = issued_state(alice_mail);
  const auto archive = stored_authorization(state, alice_mail);
  auto stack = open_store(store_file());
  store_account(*stack, state, archive);
  auto shadow = stored_shadow(*stack);
  ASSERT_EQ(shadow->tokenData, archive);  // read back decrypted

  // Work that logs: a refresh after the server refused the token, a failed query, a failed fetch.
  client().control("POST", "/_fake/tokens/expire", {{"account", alice_mail}});
  EXPECT_EQ(profile_mail(queue_, shadow), alice_mail);
  auto missing = std::make_shared<VLMQueryServiceConnGmailOperation>();
  missing->account_shadow = shadow;
  missing->query = Query::get(gmail + "/threads/ffffffffffff");
  auto picture = std::make_shared<VLMUrlServiceConnGmailOperation>();
  picture->account_shadow = shadow;
  picture->url = process().base_url() + "/picture/nobody";
  run(std::vector<std::shared_ptr<VLMServiceFetcherGmailOperation>>{missing, picture});
  ASSERT_TRUE(missing->error());
  ASSERT_TRUE(picture->error());
  auto authorization = std::dynamic_pointer_cast<nova::google::GoogleAuthorization>(
      shadow->gmail_service_fetcher.load()->service->authorizer());
  const std::string refreshed = authorization->auth_state().access_token();
  ASSERT_NE(refreshed, state.access_token());
  stack->drain();

  const std::string files = store_dump();
  const std::string lines = log.text();
  EXPECT_NE(lines.find("op_error"), std::string::npos) << "the failures were logged";
  for (const std::string& secret : {state.access_token(), state.refresh_token(), refreshed}) {
    EXPECT_EQ(files.find(secret), std::string::npos) << "a token in the store's files";
    EXPECT_EQ(lines.find(secret), std::string::npos) << "a token in the log";
  }
}
