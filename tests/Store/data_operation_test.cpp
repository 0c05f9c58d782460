#include "Core/Operations/VLMDataOperation.h"
#include "Core/Operations/VLMReadDataOperation.h"
#include "Platform/Data/StoreError.h"
#include "Platform/Dispatch/OperationQueue.h"
#include "DataOperationFixture.h"
#include "support/OperationFinish.h"

#include <atomic>
#include <functional>
#include <future>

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

// ---- The read-only form ----

// A write that holds the store's writer until released, with a folder made and not committed.
class HeldFolderWrite {
 public:
  explicit HeldFolderWrite(nova::data::Stack& stack) {
    std::future<void> made = made_.get_future();
    stack.perform_async(
        [this, gate = gate_.get_future().share()](Transaction& t) {
          VLMFolder::create(t).set_name("not committed yet");
          made_.set_value();
          gate.wait();
        },
        [] {}, [](std::exception_ptr) {});
    made.wait();
  }
  ~HeldFolderWrite() { gate_.set_value(); }

 private:
  std::promise<void> made_;
  std::promise<void> gate_;
};

TEST_F(DataOperationTest, AReadRunsWhileAWriteHoldsTheWriterAndSeesTheLastCommit) {
  stack->perform_sync([](Transaction& t) { VLMFolder::create(t).set_name("committed"); });
  HeldFolderWrite held(*stack);
  for (bool own_queue : {false, true}) {
    SCOPED_TRACE(own_queue);
    auto op = std::make_shared<VLMReadDataOperation<std::string>>();
    if (own_queue) op->read_queue = nova::DispatchQueue::serial("reads-of-the-test");
    op->data_block = [](Transaction& t) {
      std::string names = nova::DispatchQueue::current_label() + ":";
      for (const VLMFolder& folder : VLMFolder::fetch(t, VLMFolder::request())) names += " " + folder.name().value_or("");
      return names;
    };
    ASSERT_TRUE(nova::test::finishes(queue, op)) << "the read waits for the write";
    EXPECT_FALSE(op->error());
    const std::string names = op->typed_result().value_or("");
    EXPECT_TRUE(names.ends_with(": committed")) << names;
    if (own_queue) {
      EXPECT_TRUE(names.starts_with("reads-of-the-test:")) << names;
    }
  }
}

TEST_F(DataOperationTest, AReadThatFailsFinishesWithTheErrorAndChangesNothing) {
  struct Case {
    const char* what;
    std::function<bool(Transaction&)> body;  // none: the base's transaction_body
    std::function<bool(const VLMError&)> expected;
  };
  const Case cases[] = {
      {"a change", [](Transaction& t) { VLMFolder::create(t); return true; },
       [](const VLMError& e) {
         return e.domain() == nova::data::store_error_domain &&
                e.code() == static_cast<int>(nova::data::StoreErrorCode::read_only);
       }},
      {"the body's own error", [](Transaction&) -> bool { throw VLMError(data_error::account_mail_already_exist); },
       [](const VLMError& e) { return e.is(data_error::account_mail_already_exist); }},
      {"no body", nullptr, [](const VLMError& e) { return e.is(operation_error::not_implemented); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto op = std::make_shared<VLMReadDataOperation<bool>>();
    if (c.body) op->data_block = c.body;
    ASSERT_TRUE(nova::test::finishes(queue, op));
    ASSERT_TRUE(op->error());
    EXPECT_TRUE(c.expected(*op->error())) << op->error()->text();
    EXPECT_FALSE(op->result().has_value());
  }
  EXPECT_EQ(folders(), 0u);

  nova::data::Stack::set_default_stack(nullptr);
  auto orphan = std::make_shared<VLMReadDataOperation<bool>>();
  orphan->data_block = [](Transaction&) { return true; };
  ASSERT_TRUE(nova::test::finishes(queue, orphan));
  ASSERT_TRUE(orphan->error());
  EXPECT_TRUE(orphan->error()->is(data_error::missing_transaction));
}

// Cancelled while its body waits behind another read of its queue: the operation finishes at
// once, and the body never runs.
TEST_F(DataOperationTest, AReadCancelledBeforeItsBodyBeganDoesNotRunIt) {
  auto reads = nova::DispatchQueue::serial("reads-of-the-test");
  std::promise<void> gate;
  reads->async([wait = gate.get_future().share()] { wait.wait(); });
  std::atomic<bool> ran{false};
  auto op = std::make_shared<VLMReadDataOperation<void>>();
  op->read_queue = reads;
  op->data_block = [&ran](Transaction&) { ran = true; };
  queue.add_operation(op);
  op->cancel();
  op->wait_until_finished();
  EXPECT_TRUE(op->is_cancelled());
  EXPECT_FALSE(op->error());
  gate.set_value();
  reads->sync([] {});
  EXPECT_FALSE(ran);
}

}  // namespace
