/*
 * Checks what a deletion does to related objects, to the file, to hooks and to commit observers.
 * SetUp commits a small graph and keeps its ids, and each test then deletes from it in new
 * transactions. Results are checked inside the transaction, where they show at once, and often
 * again after the commit, either through the store or by counting table rows over a separate
 * SQLite connection.
 */
#include "Platform/Data/StoreError.h"
#include "TestModel.h"

#include <sqlite3.h>

#include <stdexcept>

namespace nova::data::test {
namespace {

// Counts through its own read-only connection, so the answer comes from the file and not from
// objects the stack holds. A failed query, for example on a missing table, gives -1 and cannot
// pass for an empty table.
int rows(const std::filesystem::path& file, const std::string& table) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  int n = -1;
  if (sqlite3_prepare_v2(db, ("SELECT count(*) FROM \"" + table + "\"").c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW) {
    n = sqlite3_column_int(stmt, 0);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return n;
}

class DeleteTest : public StoreFixture {
 protected:
  // Ann with a profile and two books; each book on the shelf; Bob a friend of Ann.
  void SetUp() override {
    StoreFixture::SetUp();
    stack->perform_sync([&](Transaction& t) {
      Object ann = t.create(entity("Author"));
      ann.set_string(attr("Author", "name"), "Ann");
      Object bob = t.create(entity("Author"));
      bob.set_string(attr("Author", "name"), "Bob");
      ann.add(rel("Author", "friends"), bob);
      ann.set_to_one(rel("Author", "profile"), t.create(entity("Profile")));
      Object shelf = t.create(entity("Shelf"));
      for (int i = 0; i < 2; ++i) {
        // The first round makes a plain Book and the second an EBook, so the tests also cover a
        // sub-entity reached through Book's relationships.
        Object b = t.create(entity(i ? "EBook" : "Book"));
        b.set_to_one(rel("Book", "author"), ann);
        b.add(rel("Book", "shelves"), shelf);
      }
      // Only the ids are kept, for looking the objects up again in later transactions.
      ann_id = ann.id();
      bob_id = bob.id();
      shelf_id = shelf.id();
    });
  }
  ObjectId ann_id, bob_id, shelf_id;
};

// The ids of deleted rows are not given again, however the rows went: the newest row deleted on
// its own, in the transaction that made it later rows, or with the store closed in between.
TEST_F(DeleteTest, TheIdsOfDeletedRowsAreNeverGivenAgain) {
  auto make = [&](Transaction& t) { return t.create(entity("Shelf")).id().row; };
  std::int64_t newest = 0;
  stack->perform_sync([&](Transaction& t) {
    for (int i = 0; i < 3; ++i) newest = make(t);
  });
  // SQLite by default gives a new row the largest existing id plus one. If the three ids were 2, 3
  // and 4, deleting 4 would make it hand out 4 again.
  stack->perform_sync([&](Transaction& t) { t.delete_object(t.object(ObjectId{entity("Shelf").table(), newest})); });
  // Reopening discards whatever was kept in memory, so the highest id used must be known from the
  // file.
  stack.reset();
  stack = open_stack();
  stack->perform_sync([&](Transaction& t) {
    const std::int64_t next = make(t);
    EXPECT_GT(next, newest);
    // Both rows made here are deleted before the commit, yet their ids count as used: the next
    // transaction must go above the later one.
    newest = make(t);
    t.delete_object(t.object(ObjectId{entity("Shelf").table(), newest}));
    t.delete_object(t.object(ObjectId{entity("Shelf").table(), next}));
  });
  stack->perform_sync([&](Transaction& t) { EXPECT_GT(make(t), newest); });
}

TEST_F(DeleteTest, CascadeDeletesTheDependentsAndNullifyUnlinksTheRest) {
  stack->perform_sync([&](Transaction& t) {
    t.delete_object(t.object(ann_id));
    EXPECT_FALSE(t.object(ann_id));
    EXPECT_EQ(t.count(FetchRequest(entity("Book"))), 0u);
    EXPECT_EQ(t.count(FetchRequest(entity("Profile"))), 0u);
    // The shelf and Bob are not dependents of Ann, so they survive and only lose their links to
    // what was deleted.
    EXPECT_TRUE(t.object(shelf_id).to_many(rel("Shelf", "books")).empty());
    EXPECT_TRUE(t.object(bob_id).to_many(rel("Author", "friend_of")).empty());
  });
  const auto file = stack->file();
  EXPECT_EQ(rows(file, "Book"), 0);
  EXPECT_EQ(rows(file, "Profile"), 0);
  // SetUp made two shelf links and one friendship; the link tables must be emptied too, or they
  // would point at rows that are gone.
  EXPECT_EQ(rows(file, "Book_shelves"), 0);
  EXPECT_EQ(rows(file, "Author_friend_of"), 0);
  EXPECT_EQ(rows(file, "Author"), 1);
  EXPECT_EQ(rows(file, "Shelf"), 1);
}

TEST_F(DeleteTest, NullifyOnTheKeyHoldingSideClearsTheKey) {
  stack->perform_sync([&](Transaction& t) {
    // The cascade runs from author to profile only. In this direction the rule is nullify, so Ann
    // stays and her profile becomes empty.
    Object profile = t.object(ann_id).to_one(rel("Author", "profile"));
    t.delete_object(profile);
    EXPECT_FALSE(t.object(ann_id).to_one(rel("Author", "profile")));
  });
  stack->perform_read([&](Transaction& t) { EXPECT_FALSE(t.object(ann_id).to_one(rel("Author", "profile"))); });
}

TEST_F(DeleteTest, ADenyRuleRefusesTheDeletionAndChangesNothing) {
  stack->perform_sync([&](Transaction& t) { t.create(entity("Lock")).set_to_one(rel("Lock", "shelf"), t.object(shelf_id)); });
  stack->perform_sync([&](Transaction& t) {
    try {
      // The error is caught inside the transaction, which then goes on. Two books still on the
      // shelf show that nothing was unlinked before the rule refused.
      t.delete_object(t.object(shelf_id));
      FAIL();
    } catch (const StoreError& e) {
      EXPECT_EQ(e.code(), StoreErrorCode::delete_denied);
    }
    EXPECT_TRUE(t.object(shelf_id));
    EXPECT_EQ(t.object(shelf_id).count(rel("Shelf", "books")), 2u);
  });
  // Deleting the lock first lifts the rule.
  stack->perform_sync([&](Transaction& t) {
    // The locks are fetched as a finished list, so deleting them does not disturb the loop.
    for (Object lock : t.fetch(FetchRequest(entity("Lock")))) t.delete_object(lock);
    t.delete_object(t.object(shelf_id));
  });
  EXPECT_EQ(rows(stack->file(), "Shelf"), 0);
}

TEST_F(DeleteTest, DeleteHooksRunForCascadedObjectsAndTheirWorkOnlyAfterTheCommit) {
  std::vector<std::string> seen;
  std::vector<std::string> done;
  // The hook set on Book also runs for the EBook, and early enough that the author can still be
  // read. The title is captured by value because the commit callback runs after the hook has
  // returned.
  stack->add_delete_hook(entity("Book"), [&](Object& o) {
    std::string title = o.entity().name() + ":" + (o.to_one(rel("Book", "author")) ? "with author" : "alone");
    seen.push_back(title);
    o.transaction().after_commit([&done, title] { done.push_back(title); });
  });
  // The exception leaves through perform_sync and rolls back. The hooks have run by then, so seen
  // has two entries, but the callbacks they registered are dropped and done stays empty.
  EXPECT_THROW(stack->perform_sync([&](Transaction& t) {
    t.delete_object(t.object(ann_id));
    throw std::runtime_error("roll back");
  }), std::runtime_error);
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_TRUE(done.empty());

  // Drops the entries of the failed attempt. Ann can be deleted a second time because the rollback
  // brought her back.
  seen.clear();
  stack->perform_sync([&](Transaction& t) {
    t.delete_object(t.object(ann_id));
    EXPECT_TRUE(done.empty());
  });
  // Sorted so that the test does not depend on the order in which the cascade reaches the books.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"Book:with author", "EBook:with author"}));
  EXPECT_EQ(done.size(), 2u);
}

TEST_F(DeleteTest, CommitObserversGetTheChangedObjectsWithTheirKeys) {
  std::vector<CommitInfo> commits;
  auto id = stack->add_commit_observer([&](const CommitInfo& info) { commits.push_back(info); });
  ObjectId fresh;
  stack->perform_sync([&](Transaction& t) {
    t.object(bob_id).set_int(attr("Author", "age"), 40);
    Object b = t.create(entity("Book"));
    b.set_to_one(rel("Book", "author"), t.object(bob_id));
    fresh = b.id();
    Object temp = t.create(entity("Shelf"));
    t.delete_object(temp);  // inserted and deleted: not reported
  });
  stack->perform_sync([&](Transaction&) {});  // nothing changed: no report
  stack->perform_sync([&](Transaction& t) { t.delete_object(t.object(ann_id)); });
  // The observer writes to a local vector that the stack outlives, so it is removed before the
  // test ends.
  stack->remove_commit_observer(id);

  // Three transactions ran after registration, but the empty one reports nothing. The assertion
  // stops the test before the indexing below if the count is wrong.
  ASSERT_EQ(commits.size(), 2u);
  const CommitInfo& first = commits[0];
  ASSERT_EQ(first.inserted.size(), 1u);
  EXPECT_EQ(first.inserted[0].id, fresh);
  ASSERT_EQ(first.updated.size(), 1u);
  EXPECT_EQ(first.updated[0].id, bob_id);
  EXPECT_TRUE(first.updated[0].changed("age"));
  EXPECT_TRUE(first.updated[0].changed("books"));  // the inverse side of the new link
  EXPECT_FALSE(first.updated[0].changed("name"));
  EXPECT_TRUE(first.deleted.empty());

  const CommitInfo& second = commits[1];
  EXPECT_GT(second.sequence, first.sequence);
  EXPECT_EQ(second.deleted.size(), 4u);  // Ann, her profile, her two books
  std::vector<std::string> updated;
  for (const auto& c : second.updated) updated.push_back(c.entity->name());
  std::sort(updated.begin(), updated.end());
  EXPECT_EQ(updated, (std::vector<std::string>{"Author", "Shelf"}));  // Bob lost a friend, the shelf its books
}

}  // namespace
}  // namespace nova::data::test
