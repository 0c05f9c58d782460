// The push pass over every account, the per-account push step and the store step of a Gmail
// watch answer.
#include "Store/StoreFixture.h"
#include "Sync/OperationRuns.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Operations/VLMOperationChain.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Sync/Push/VLMApnTokenDataOperation.h"
#include "Sync/Push/VLMGmailWatchResponse.h"
#include "Sync/Push/VLMPushAccountOperation.h"
#include "Sync/Push/VLMPushAccountsDataOperation.h"
#include "Sync/Push/VLMPushCompleteDataOperation.h"
#include "Sync/Push/VLMPushMultipleAccountOperation.h"
#include "Sync/Push/VLMPushUnrollAccountOperation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>

using nova::data::Transaction;

namespace {

struct NewAccount {
  std::string mail;
  account_type type;
  account_state state;
  std::int16_t alias;
  push_condition push;
  std::int16_t order;
};

class PushStateTest : public VLMStoreFixture {
 protected:
  void SetUp() override {
    VLMStoreFixture::SetUp();
    nova::data::Stack::set_default_stack(stack);
  }
  void TearDown() override {
    queue.wait_until_all_operations_are_finished();
    nova::data::Stack::set_default_stack(nullptr);
  }

  nova::data::ObjectId add(const NewAccount& wanted) {
    return stack->perform_sync([&](Transaction& t) {
      VLMAccount account = VLMAccount::create(t);
      account.set_mail(wanted.mail);
      account.set_accountType(raw_value(wanted.type));
      account.set_accountState(raw_value(wanted.state));
      account.set_alias(wanted.alias);
      account.set_pushState(raw_value(wanted.push));
      account.set_order(wanted.order);
      return account.object_id();
    });
  }
  // Every account's stored pushState by mail.
  std::map<std::string, std::int16_t> push_states() {
    return stack->perform_read([&](Transaction& t) {
      std::map<std::string, std::int16_t> states;
      for (const VLMAccount& account : VLMAccount::fetch(t, VLMAccount::request()))
        states[account.mail().value_or("")] = account.pushState();
      return states;
    });
  }
  std::shared_ptr<VLMAccountShadow> shadow(nova::data::ObjectId id) {
    return stack->perform_read([&](Transaction& t) { return VLMAccountShadow::make(VLMAccount(t.object(id))); });
  }
  template <class Op>
  std::shared_ptr<Op> run(std::shared_ptr<Op> op) {
    return run_alone_on(queue, std::move(op));
  }
  // Runs `step` after an operation that finished with `input`.
  template <class Op>
  std::shared_ptr<Op> run_after(VLMValue input, std::shared_ptr<Op> step) {
    return run_after_on(queue, std::move(input), std::move(step));
  }
  static std::vector<std::string> mails(const VLMAccountShadowList& shadows) {
    std::vector<std::string> list;
    for (const auto& s : shadows) list.push_back(s->mail);
    return list;
  }

  nova::OperationQueue queue{"push test", 1};
};

TEST_F(PushStateTest, WithoutAnEnabledGmailAccountThePassEndsAtOnceWithoutError) {
  add({"off@example.org", account_type::gmail, account_state::disabled, 0, push_condition::p_add, 0});
  auto accounts = run(std::make_shared<VLMPushAccountsDataOperation>());
  ASSERT_FALSE(accounts->error());
  EXPECT_TRUE(accounts->result().as<VLMAccountShadowList>().value().empty());

  auto pass = run(std::make_shared<VLMPushMultipleAccountOperation>());
  EXPECT_FALSE(pass->error()) << pass->error()->text();
  EXPECT_FALSE(pass->result().has_value());
}

TEST_F(PushStateTest, ThePassTakesTheEnabledGmailAccountsInOrderAndChangesNoPushState) {
  add({"", account_type::all, account_state::enabled, 0, push_condition::p_none, -1});
  add({"zoe@example.org", account_type::gmail, account_state::enabled, 0, push_condition::p_done, 2});
  add({"alice@example.org", account_type::gmail, account_state::enabled, 0, push_condition::p_add, 0});
  add({"off@example.org", account_type::gmail, account_state::disabled, 0, push_condition::p_add, 1});
  add({"alias@example.org", account_type::gmail, account_state::enabled, 1, push_condition::p_add, 3});
  add({"bob@example.org", account_type::gmail, account_state::enabled, 0, push_condition::p_none, 4});
  const auto before = push_states();

  auto accounts = run(std::make_shared<VLMPushAccountsDataOperation>());
  EXPECT_EQ(mails(accounts->result().as<VLMAccountShadowList>().value()),
            (std::vector<std::string>{"alice@example.org", "zoe@example.org", "bob@example.org"}));

  auto pass = run(std::make_shared<VLMPushMultipleAccountOperation>());
  EXPECT_FALSE(pass->error());
  EXPECT_EQ(push_states(), before);
}

TEST_F(PushStateTest, ThePushStepFinishesWithNothingForEveryWishAndEvenWithoutAnAccount) {
  const auto alice = add({"alice@example.org", account_type::gmail, account_state::enabled, 0, push_condition::p_add, 0});
  const auto before = push_states();
  for (push_condition wish : {push_condition::p_remove, push_condition::p_add}) {
    auto push = std::make_shared<VLMPushAccountOperation>();
    push->account_shadow = shadow(alice);
    push->account_shadow->push_state = wish;
    run(push);
    EXPECT_FALSE(push->error());
    EXPECT_FALSE(push->result().has_value());
  }
  EXPECT_FALSE(run(std::make_shared<VLMPushAccountOperation>())->error());
  EXPECT_EQ(push_states(), before);
}

TEST_F(PushStateTest, TheUnrollWithoutAListOfAccountsFailsWithMissingAccount) {
  auto unroll = run_after(VLMValue(std::string("not a list")), std::make_shared<VLMPushUnrollAccountOperation>());
  ASSERT_TRUE(unroll->error());
  EXPECT_EQ(*unroll->error(), data_error::missing_account);

  auto empty = run_after(VLMValue(VLMAccountShadowList{}), std::make_shared<VLMPushUnrollAccountOperation>());
  EXPECT_FALSE(empty->error());
}

TEST_F(PushStateTest, AWatchAnswerStoresItsExpiryInWholeSecondsAndTheStateDone) {
  const auto alice = add({"alice@example.org", account_type::gmail, account_state::enabled, 0, push_condition::p_add, 0});
  auto store = std::make_shared<VLMPushCompleteDataOperation>();
  store->account_shadow = shadow(alice);
  run_after(VLMValue(VLMGmailWatchResponse{12345, 1'700'000'000'123}), store);
  ASSERT_FALSE(store->error()) << store->error()->text();
  EXPECT_EQ(store->result().as<bool>(), true);
  stack->perform_read([&](Transaction& t) {
    const VLMAccount account(t.object(alice));
    EXPECT_EQ(account.pushState(), raw_value(push_condition::p_done));
    ASSERT_TRUE(account.gmailWatchExpirationDate());
    EXPECT_EQ(*account.gmailWatchExpirationDate(), nova::data::Date(std::chrono::seconds(1'700'000'000)));
  });
}

TEST_F(PushStateTest, TheStoreStepWithoutAnAnswerSetsDoneAndARemovalClearsTheExpiry) {
  const auto alice = add({"alice@example.org", account_type::gmail, account_state::enabled, 0, push_condition::p_add, 0});
  auto without_answer = std::make_shared<VLMPushCompleteDataOperation>();
  without_answer->account_shadow = shadow(alice);
  run_after(VLMValue(), without_answer);
  ASSERT_FALSE(without_answer->error());

  auto with_answer = std::make_shared<VLMPushCompleteDataOperation>();
  with_answer->account_shadow = shadow(alice);
  run_after(VLMValue(VLMGmailWatchResponse{}), with_answer);  // no expiration: the date 0
  stack->perform_read([&](Transaction& t) {
    const VLMAccount account(t.object(alice));
    EXPECT_EQ(account.pushState(), raw_value(push_condition::p_done));
    EXPECT_EQ(account.gmailWatchExpirationDate(), nova::data::Date(std::chrono::seconds(0)));
  });

  auto removal = std::make_shared<VLMPushCompleteDataOperation>();
  removal->account_shadow = shadow(alice);
  removal->watch = 0;
  run_after(VLMValue(VLMGmailWatchResponse{1, 1'700'000'000'123}), removal);
  ASSERT_FALSE(removal->error());
  stack->perform_read([&](Transaction& t) {
    const VLMAccount account(t.object(alice));
    EXPECT_EQ(account.pushState(), raw_value(push_condition::p_none));
    EXPECT_FALSE(account.gmailWatchExpirationDate());
  });
}

TEST_F(PushStateTest, TheStoreStepWithoutItsAccountFailsWithMissingAccount) {
  const auto alice = add({"alice@example.org", account_type::gmail, account_state::enabled, 0, push_condition::p_add, 0});
  auto gone = shadow(alice);
  stack->perform_sync([&](Transaction& t) { t.delete_object(t.object(alice)); });
  for (const auto& account : {std::shared_ptr<VLMAccountShadow>(), gone}) {
    auto store = std::make_shared<VLMPushCompleteDataOperation>();
    store->account_shadow = account;
    run_after(VLMValue(), store);
    ASSERT_TRUE(store->error());
    EXPECT_EQ(*store->error(), data_error::missing_account);
  }
}

TEST_F(PushStateTest, ADeviceTokenIsKeptOncePerEnvironmentAndNeedsBothItsParts) {
  auto keep = [&](std::optional<std::string> token, std::optional<VLMEnvironment> environment) {
    auto op = std::make_shared<VLMApnTokenDataOperation>();
    op->token_string = std::move(token);
    op->evnironment = environment;
    return run(op);
  };
  auto first = keep("0aff00", VLMEnvironment::prd);
  ASSERT_FALSE(first->error()) << first->error()->text();
  auto again = keep("0aff00", VLMEnvironment::prd);
  auto other = keep("0aff00", VLMEnvironment::dev);
  EXPECT_EQ(again->result().as<VLMShadowRef<VLMApnToken>>()->id(), first->result().as<VLMShadowRef<VLMApnToken>>()->id());
  EXPECT_NE(other->result().as<VLMShadowRef<VLMApnToken>>()->id(), first->result().as<VLMShadowRef<VLMApnToken>>()->id());
  stack->perform_read([&](Transaction& t) {
    const VLMApnToken stored = first->result().as<VLMShadowRef<VLMApnToken>>()->in(t);
    EXPECT_EQ(stored.environment(), "PRD");
    EXPECT_EQ(stored.token(), "0aff00");
    EXPECT_EQ(t.count(VLMApnToken::request()), 2u);
  });

  auto no_environment = keep("0aff00", std::nullopt);
  ASSERT_TRUE(no_environment->error());
  EXPECT_EQ(*no_environment->error(), generic_error::missing_environment);
  auto no_token = keep(std::nullopt, VLMEnvironment::pub);
  ASSERT_TRUE(no_token->error());
  EXPECT_EQ(*no_token->error(), generic_error::missing_apn_token);
}

}  // namespace
