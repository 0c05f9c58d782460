// How an operation finds its account's Google service: the shadow's cache, the shared tables,
// or a new service built from the stored authorization; and how the tables drop and replace an
// account's entries.
#include "Accounts/Google/VLMGoogleAuthorizationArchive.h"
#include "Accounts/Google/VLMGoogleServiceTables.h"
#include "Accounts/Google/VLMServiceFetcherGmailOperation.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Platform/Dispatch/OperationQueue.h"

#include <gtest/gtest.h>

#include <future>

using nova::google::AuthState;

namespace {

// Differs from its base only in the answer to is_calendar_service(). That one answer moves an
// operation to the calendar table and to the shadow's calendar_service_fetcher, as the calendar
// test below checks.
class CalendarFetch : public VLMServiceFetcherGmailOperation {
 public:
  bool is_calendar_service() override { return true; }
};

// Both tokens derive from the one argument: "r1" gives the access token "access-r1" and the
// refresh token "r1". A service can therefore be traced back to the archive it was built from by
// reading its refresh token, which the last test does.
nova::data::Bytes stored_authorization(const std::string& mail, const std::string& refresh_token) {
  AuthState state;
  state.authorization_response.client_id = "client";
  state.last_token_response.access_token = "access-" + refresh_token;
  state.last_token_response.refresh_token = refresh_token;
  auto authorization = VLMGoogleAuthorizationArchive::make(state, {"Google", "uid-" + mail, mail, "1"});
  return VLMGoogleAuthorizationArchive::archive(*authorization);
}

// mail and account_mail start out equal, so the account is its own owner. The alias test
// overwrites account_mail afterwards. Empty token_data stands for an account with no stored
// authorization.
std::shared_ptr<VLMAccountShadow> account_shadow(const std::string& mail, const std::string& zguid,
                                                 nova::data::Bytes token_data) {
  auto shadow = std::make_shared<VLMAccountShadow>();
  shadow->zguid = zguid;
  shadow->mail = shadow->account_mail = mail;
  shadow->tokenData = std::move(token_data);
  return shadow;
}

// The services the tables hold for `mail` (Gmail, Calendar), read on their queues.
std::pair<std::shared_ptr<VLMGoogleServiceFetcher>, std::shared_ptr<VLMGoogleServiceFetcher>> table_entries(
    const std::string& mail) {
  // The block runs on the table's queue while this thread waits for the promise, so the references
  // it captures stay valid until it has run. Don't call this from a block on that same queue: it
  // would wait for itself.
  auto read = [&](query_service_mode mode) {
    std::promise<std::shared_ptr<VLMGoogleServiceFetcher>> found;
    VLMGoogleServiceTables::table(mode)->perform([&](VLMGoogleServiceTables::Table::map_type* dict) {
      auto it = dict->find(mail);
      // A missing entry is reported as a null pointer, so tests can compare it like any other
      // result.
      found.set_value(it == dict->end() ? nullptr : it->second.fetcher);
    });
    return found.get_future().get();
  };
  return {read(query_service_mode::service_gmail), read(query_service_mode::service_calendar)};
}

// Returns only after remove_account() has called back, so the lines that follow see the tables
// without this account.
void drop(const std::string& mail) {
  std::promise<void> done;
  VLMGoogleServiceTables::remove_account(mail, [&] { done.set_value(); });
  done.get_future().get();
}

// The template argument picks the service: the default resolves Gmail, CalendarFetch the calendar.
// The operation is returned unqueued, so a test can still change its shadow.
template <class Op = VLMServiceFetcherGmailOperation>
std::shared_ptr<Op> fetch_op(std::shared_ptr<VLMAccountShadow> shadow) {
  auto op = std::make_shared<Op>();
  op->account_shadow = std::move(shadow);
  op->log_error = false;
  return op;
}

class ServiceResolutionTest : public ::testing::Test {
 protected:
  // The tables are reached through static functions and outlive a single test. A test that uses a
  // new address must add it to this list, or a later test with the same address could find the old
  // service instead of building its own.
  void TearDown() override {
    for (const char* mail : {"a@example.org", "owner@example.org", "alias@example.org", "cal@example.org"}) drop(mail);
  }
  nova::OperationQueue queue{"service_resolution_test"};
};

}  // namespace

TEST_F(ServiceResolutionTest, TablesAndTheirQueuesAreNamedAsTheServices) {
  EXPECT_EQ(VLMGoogleServiceTables::table(query_service_mode::service_gmail)->name, "gmail_service");
  EXPECT_EQ(VLMGoogleServiceTables::table(query_service_mode::service_gmail)->queue->label(), "TSDict_gmail_service");
  EXPECT_EQ(VLMGoogleServiceTables::table(query_service_mode::service_calendar)->queue->label(),
            "TSDict_calendar_service");
}

TEST_F(ServiceResolutionTest, WithoutAnAccountTheOperationFails) {
  auto op = fetch_op(nullptr);
  // With true as the second argument the call returns after the operations have finished, which is
  // why error() and typed_result() are read right away, here and in the tests below.
  queue.add_operations(std::vector{op}, true);
  ASSERT_TRUE(op->error());
  EXPECT_EQ(*op->error(), data_error::missing_account);
}

// The two operations get separate shadows with equal contents. Sharing can't come from a shadow's
// cache then; it has to come from the table, which is looked up by mail.
TEST_F(ServiceResolutionTest, TwoOperationsOfOneAccountShareOneService) {
  const auto token_data = stored_authorization("a@example.org", "r1");
  auto first = fetch_op(account_shadow("a@example.org", "z1", token_data));
  auto second = fetch_op(account_shadow("a@example.org", "z1", token_data));
  queue.add_operations(std::vector{first, second}, true);
  ASSERT_FALSE(first->error()) << first->error()->text();
  ASSERT_FALSE(second->error()) << second->error()->text();
  auto a = first->typed_result().value_or(nullptr);
  auto b = second->typed_result().value_or(nullptr);
  ASSERT_TRUE(a && a->service && a->fetcher_service);
  EXPECT_EQ(a, b);
  // Whether an operation built the service or found it in the table, it stores it in its own
  // shadow, so both caches must hold the same pointer.
  EXPECT_EQ(first->account_shadow->gmail_service_fetcher.load(), a);
  EXPECT_EQ(second->account_shadow->gmail_service_fetcher.load(), a);
  // The fetcher service and the Gmail service must use the same authorizer object, not two built
  // from the same archive.
  EXPECT_EQ(a->fetcher_service->authorizer(), a->service->authorizer());
  EXPECT_EQ(table_entries("a@example.org").first, a);
}

TEST_F(ServiceResolutionTest, ACachedFetcherIsUsedWithoutTheTableQueue) {
  auto shadow = account_shadow("a@example.org", "z1", {});  // no stored authorization at all
  // An empty fetcher is enough, as only its identity is compared. With no stored authorization in
  // the shadow, an operation that passed over the cache would have nothing to build a service
  // from.
  auto cached = std::make_shared<VLMGoogleServiceFetcher>();
  shadow->gmail_service_fetcher = cached;

  // The table's queue is held busy until the operation has finished.
  std::promise<void> release;
  // A shared_future can be copied into the block, so the block keeps its own handle on the shared
  // state.
  std::shared_future<void> released = release.get_future().share();
  VLMGoogleServiceTables::table(query_service_mode::service_gmail)->perform([released](auto*) { released.wait(); });
  auto op = fetch_op(shadow);
  // If the operation needed the table's queue, this call would never return, because the release
  // comes only after it. A regression here shows as a hang, not as a failed expectation.
  queue.add_operations(std::vector{op}, true);
  // Has to happen before TearDown, whose drop() waits for the same table.
  release.set_value();
  EXPECT_FALSE(op->error());
  EXPECT_EQ(op->typed_result().value_or(nullptr), cached);
}

TEST_F(ServiceResolutionTest, CalendarHasItsOwnServiceAndCache) {
  const auto token_data = stored_authorization("cal@example.org", "r2");
  auto gmail = fetch_op(account_shadow("cal@example.org", "z2", token_data));
  // Both operations hold the same shadow object, so the test also shows that the Gmail and
  // calendar results go to separate fields and don't overwrite each other.
  auto calendar = fetch_op<CalendarFetch>(gmail->account_shadow);
  // The element type is spelled out because the two pointers have different types, and the
  // vector's type can't be deduced from them.
  queue.add_operations(std::vector<std::shared_ptr<VLMServiceFetcherGmailOperation>>{gmail, calendar}, true);
  auto g = gmail->typed_result().value_or(nullptr);
  auto c = calendar->typed_result().value_or(nullptr);
  ASSERT_TRUE(g && c);
  EXPECT_NE(g, c);
  EXPECT_EQ(calendar->service_mode.load(), query_service_mode::service_calendar);
  EXPECT_EQ(gmail->account_shadow->calendar_service_fetcher.load(), c);
  EXPECT_EQ(table_entries("cal@example.org"), std::make_pair(g, c));
}

// The owner is found through account_mail. The alias has no authorization of its own, so while the
// owner has no entry in the table the lookup ends in missing_service. Once the owner's operation
// has stored a service, the same kind of alias shadow gets that very object.
TEST_F(ServiceResolutionTest, AnAliasUsesItsOwnersServiceAndHasNoneOfItsOwn) {
  auto alias = account_shadow("alias@example.org", "za", {});
  alias->account_mail = "owner@example.org";
  auto alone = fetch_op(alias);
  queue.add_operations(std::vector{alone}, true);
  ASSERT_TRUE(alone->error());
  EXPECT_EQ(*alone->error(), gmail_error::missing_service);

  auto owner = fetch_op(account_shadow("owner@example.org", "zo", stored_authorization("owner@example.org", "r3")));
  auto alias_op = fetch_op(account_shadow("alias@example.org", "za", {}));
  alias_op->account_shadow->account_mail = "owner@example.org";
  queue.add_operations(std::vector{owner}, true);  // the owner's service is in the table first
  queue.add_operations(std::vector{alias_op}, true);
  ASSERT_FALSE(alias_op->error()) << alias_op->error()->text();
  EXPECT_EQ(alias_op->typed_result().value_or(nullptr), owner->typed_result().value_or(nullptr));
}

// The first archive isn't JSON at all; the second is well-formed but names another class. Both
// rounds use the same mail and zguid, so an entry left behind by the first failure would show up
// as a success in the second.
TEST_F(ServiceResolutionTest, ADamagedOrForeignAuthorizationFailsWithTheUnarchiversError) {
  for (const std::string& archive : {std::string("{not json"), std::string(R"({"class":"Something.Else","version":1})")}) {
    auto op = fetch_op(account_shadow("a@example.org", "z1", nova::data::Bytes(archive.begin(), archive.end())));
    queue.add_operations(std::vector{op}, true);
    ASSERT_TRUE(op->error()) << archive;
    EXPECT_EQ(op->error()->domain(), "authorization_archive") << op->error()->text();
  }
}

TEST_F(ServiceResolutionTest, RemovedAccountsLoseTheirEntriesAndAReAddedOneGetsANewService) {
  auto first = fetch_op(account_shadow("a@example.org", "z-old", stored_authorization("a@example.org", "old")));
  auto first_calendar = fetch_op<CalendarFetch>(first->account_shadow);
  queue.add_operations(std::vector<std::shared_ptr<VLMServiceFetcherGmailOperation>>{first, first_calendar}, true);
  auto old_service = first->typed_result().value_or(nullptr);
  ASSERT_TRUE(old_service);

  // One call has to clear both tables: the Gmail and the calendar operation above each left an
  // entry for this mail.
  drop("a@example.org");
  EXPECT_EQ(table_entries("a@example.org"), std::make_pair(std::shared_ptr<VLMGoogleServiceFetcher>(),
                                                           std::shared_ptr<VLMGoogleServiceFetcher>()));

  // Added again without a removal in between: the new account (another zguid) replaces the entry.
  auto again = fetch_op(account_shadow("a@example.org", "z-old", stored_authorization("a@example.org", "old")));
  queue.add_operations(std::vector{again}, true);
  // Same mail, other zguid. The entry made for "z-old" is still in the table, so a lookup by mail
  // alone would return the service with the old tokens.
  auto readded = fetch_op(account_shadow("a@example.org", "z-new", stored_authorization("a@example.org", "new")));
  queue.add_operations(std::vector{readded}, true);
  auto new_service = readded->typed_result().value_or(nullptr);
  ASSERT_TRUE(new_service);
  EXPECT_NE(new_service, again->typed_result().value_or(nullptr));
  EXPECT_EQ(table_entries("a@example.org").first, new_service);
  // authorizer() is cast down to the concrete type to reach the token state. The refresh token
  // "new" proves that the service was built from the new archive, not merely that it is a
  // different object.
  auto authorization = std::dynamic_pointer_cast<nova::google::GoogleAuthorization>(new_service->service->authorizer());
  ASSERT_TRUE(authorization);
  EXPECT_EQ(authorization->auth_state().refresh_token(), "new");
}
