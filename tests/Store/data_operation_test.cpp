#include "Core/Operations/VLMDataOperation.h"
#include "Platform/Data/StoreError.h"
#include "Platform/Dispatch/OperationQueue.h"
#include "DataOperationFixture.h"

#include <atomic>

using nova::data::Key;
using nova::data::Transaction;

namespace {

class DataOperationTest : public VLMDataOperationFixture {
 protected:
  std::size_t folders() {
    return stack->perform_read([](Transaction& t) { return t.count(VLMFolder::request()); });
  }
};

class CountingOperation : public VLMDataOperation<int64_t> {
 public:
  std::atomic<bool> body_ran{false};
  int64_t transaction_body(Transaction& t) override {
    body_ran = true;
    VLMFolder::create(t).set_name("from the body");
    return static_cast<int64_t>(t.count(VLMFolder::request()));
  }
};

TEST_F(DataOperationTest, TheBodysValueIsTheResultAndItsChangesAreCommitted) {
  auto op = std::make_shared<CountingOperation>();
  run(op);
  EXPECT_EQ(op->typed_result(), 1);
  EXPECT_FALSE(op->error());
  EXPECT_EQ(folders(), 1u);
}

TEST_F(DataOperationTest, TheBodyRunsOnTheWritersQueue) {
  auto op = std::make_shared<VLMDataOperation<std::string>>();
  op->data_block = [](Transaction&) { return nova::DispatchQueue::current_label(); };
  EXPECT_EQ(run(op).typed_result(), "store_writer");
}

TEST_F(DataOperationTest, AFailingBodyFinishesWithItsOwnErrorAndLeavesNothing) {
  auto op = std::make_shared<VLMDataOperation<bool>>();
  op->data_block = [](Transaction& t) -> bool {
    VLMFolder::create(t);
    throw VLMError(data_error::account_mail_already_exist);
  };
  run(op);
  ASSERT_TRUE(op->error());
  EXPECT_TRUE(op->error()->is(data_error::account_mail_already_exist));
  EXPECT_FALSE(op->result().has_value());
  EXPECT_EQ(folders(), 0u);
}

TEST_F(DataOperationTest, AStoreFailureArrivesAsTheStoresError) {
  auto op = std::make_shared<VLMDataOperation<bool>>();
  op->data_block = [](Transaction& t) {
    t.fetch(VLMFolder::request().where(Key("no_such_key") == 1));
    return true;
  };
  run(op);
  ASSERT_TRUE(op->error());
  EXPECT_EQ(op->error()->domain(), nova::data::store_error_domain);
  EXPECT_EQ(op->error()->code(), static_cast<int>(nova::data::StoreErrorCode::invalid_query));
}

TEST_F(DataOperationTest, TheDataBlockRunsInsteadOfTheOverride) {
  auto op = std::make_shared<CountingOperation>();
  op->data_block = [](Transaction&) -> int64_t { return 42; };
  run(op);
  EXPECT_EQ(op->typed_result(), 42);
  EXPECT_FALSE(op->body_ran);
  EXPECT_EQ(folders(), 0u);
}

TEST_F(DataOperationTest, WithoutABodyOrAStackTheOperationFails) {
  auto bare = std::make_shared<VLMDataOperation<int>>();
  run(bare);
  ASSERT_TRUE(bare->error());
  EXPECT_TRUE(bare->error()->is(operation_error::not_implemented));

  nova::data::Stack::set_default_stack(nullptr);
  auto orphan = std::make_shared<CountingOperation>();
  run(orphan);
  ASSERT_TRUE(orphan->error());
  EXPECT_TRUE(orphan->error()->is(data_error::missing_transaction));
  EXPECT_FALSE(orphan->body_ran);
}

}  // namespace
