// Setting an attribute of many rows with one statement.
#include "Platform/Data/BatchUpdate.h"
#include "Platform/Data/StoreError.h"
#include "TestModel.h"

#include <string>
#include <vector>

namespace nova::data::test {
namespace {

// Ann 30, Bob 40 and Cid 50.
class BatchUpdateTest : public StoreFixture {
 protected:
  // The base SetUp must run first because it opens the stack used here. Ids are collected in
  // creation order, so ids[1] is Bob.
  void SetUp() override {
    StoreFixture::SetUp();
    stack->perform_sync([&](Transaction& t) {
      for (const auto& [name, age] : std::vector<std::pair<std::string, int>>{{"Ann", 30}, {"Bob", 40}, {"Cid", 50}}) {
        Object author = t.create(entity("Author"));
        author.set_string(attr("Author", "name"), name);
        author.set_int(attr("Author", "age"), age);
        ids.push_back(author.id());
      }
    });
  }
  // Reads in a transaction of its own, so the result shows what was committed and not what an
  // earlier transaction held in memory.
  std::vector<std::int64_t> ages() {
    return stack->perform_read([&](Transaction& t) {
      std::vector<std::int64_t> out;
      for (const ObjectId& id : ids) out.push_back(t.object(id).get_int(attr("Author", "age")));
      return out;
    });
  }
  FetchRequest at_least(int age) {
    FetchRequest request(entity("Author"));
    request.where(Key("age") >= age);
    return request;
  }
  std::vector<ObjectId> ids;
};

TEST_F(BatchUpdateTest, TheMatchingRowsChangeInOneStatementAndLoadedObjectsFollow) {
  stack->perform_sync([&](Transaction& t) {
    const Object bob = t.object(ids[1]);
    EXPECT_EQ(bob.get_int(attr("Author", "age")), 40);
    // Taken after Bob was loaded, so the difference counts the update alone.
    const std::uint64_t before = t.statement_count();
    EXPECT_EQ(update_all(t, at_least(40), {{"age", std::int64_t{1}}}), 2u);
    EXPECT_EQ(t.statement_count() - before, 1u);
    // Bob was read as 40 before the update, yet the same object now gives 1 without being fetched
    // again.
    EXPECT_EQ(bob.get_int(attr("Author", "age")), 1);
  });
  EXPECT_EQ(ages(), (std::vector<std::int64_t>{30, 1, 1}));
}

TEST_F(BatchUpdateTest, PendingChangesAreWrittenFirst) {
  stack->perform_sync([&](Transaction& t) {
    const Object ann = t.object(ids[0]);
    // This edit and Dan exist only as pending changes. Unless they are written before the
    // statement runs, it would match just Bob and Cid; with them it matches ages 45, 40, 50 and
    // 60, hence 4.
    ann.set_int(attr("Author", "age"), 45);
    Object dan = t.create(entity("Author"));
    dan.set_int(attr("Author", "age"), 60);
    EXPECT_EQ(update_all(t, at_least(40), {{"age", std::int64_t{2}}}), 4u);
    EXPECT_EQ(ann.get_int(attr("Author", "age")), 2);
    EXPECT_EQ(dan.get_int(attr("Author", "age")), 2);
  });
  // Dan's id was not added to ids, so three ages are compared.
  EXPECT_EQ(ages(), (std::vector<std::int64_t>{2, 2, 2}));
}

TEST_F(BatchUpdateTest, WhatCannotBeSetSoIsRefused) {
  // Turns a refusal into its code; an exception of another type passes through and fails the test.
  const auto code_of = [&](auto&& body) {
    try {
      body();
    } catch (const StoreError& error) {
      return error.code();
    }
    return StoreErrorCode::sqlite;  // nothing thrown: no code of these
  };
  stack->perform_sync([&](Transaction& t) {
    EXPECT_EQ(code_of([&] { update_all(t, at_least(0), {{"name", std::string("x")}}); }), StoreErrorCode::misuse)
        << "a folded attribute";
    // No vault exists here, so the refusal cannot depend on a matching row.
    EXPECT_EQ(code_of([&] { update_all(t, FetchRequest(entity("Vault")), {{"token", std::string("x")}}); }),
              StoreErrorCode::misuse)
        << "an encrypted attribute";
    EXPECT_EQ(code_of([&] { update_all(t, at_least(0), {{"unknown", std::int64_t{1}}}); }), StoreErrorCode::invalid_query);
  });
  stack->perform_read([&](Transaction& t) {
    // The same assignment works in a write transaction, so the refusal comes from perform_read.
    EXPECT_EQ(code_of([&] { update_all(t, at_least(0), {{"age", std::int64_t{1}}}); }), StoreErrorCode::read_only);
  });
  EXPECT_EQ(ages(), (std::vector<std::int64_t>{30, 40, 50}));
}

}  // namespace
}  // namespace nova::data::test
