/*
 * Exercises savepoints inside a store transaction: a body that throws has its changes, change
 * marks and after-commit work taken back while the surrounding transaction goes on, and a body
 * that returns keeps them. The fixture commits three linked objects, and the tests then drive
 * savepoints within perform_sync. Results are checked inside the transaction through live objects,
 * and after it through commit observers, counters or a new read transaction. savepoint hands the
 * failure back as an exception_ptr and does not throw it, so a null result means released and a
 * set one means rolled back.
 */
#include "Platform/Data/StoreError.h"
#include "TestModel.h"

#include <sqlite3.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace nova::data::test {
namespace {

// Runs SQL on the file through a connection of its own (the stack's writer sees the schema
// change when it next prepares).
void exec_on_file(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  // EXPECT, not ASSERT, so that a failing statement still reaches the free and close below. SQLite
  // sets the message only on failure, hence the fallback to an empty text; freeing a null message
  // does nothing.
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

// Ann (age 30) with one book on a shelf.
class SavepointTest : public StoreFixture {
 protected:
  // Commits the objects in a transaction of their own, so the tests meet them as stored rows and
  // not as pending inserts. Observers that a test adds later do not hear of this commit.
  void SetUp() override {
    StoreFixture::SetUp();
    stack->perform_sync([&](Transaction& t) {
      Object ann = t.create(entity("Author"));
      ann.set_string(attr("Author", "name"), "Ann");
      ann.set_int(attr("Author", "age"), 30);
      Object book = t.create(entity("Book"));
      book.set_string(attr("Book", "title"), "First");
      book.set_to_one(rel("Book", "author"), ann);
      Object shelf = t.create(entity("Shelf"));
      book.add(rel("Book", "shelves"), shelf);
      // Ids are kept because an Object may only be used inside its own transaction, while an id
      // can be looked up again in a later one.
      ann_id = ann.id();
      book_id = book.id();
      shelf_id = shelf.id();
    });
  }

  // Reads the author's side of the relationship, though the tests only ever set the book's side,
  // so it also checks that the inverse follows. The tests compare the result in creation order. A
  // book without a title gives an empty string, so the length still equals the number of books.
  std::vector<std::string> titles(Transaction& t) {
    std::vector<std::string> out;
    for (const Object& b : t.object(ann_id).to_many(rel("Author", "books")))
      out.push_back(b.get_string(attr("Book", "title")).value_or(""));
    return out;
  }

  ObjectId ann_id, book_id, shelf_id;
};

TEST_F(SavepointTest, AFailedSavepointUndoesEverythingItDidAndTheTransactionGoesOn) {
  std::vector<CommitInfo> commits;
  // Registered after the fixture's commit, so the list holds only what this test commits.
  stack->add_commit_observer([&](const CommitInfo& info) { commits.push_back(info); });
  int after_commit_runs = 0;
  ObjectId made, before_id;
  stack->perform_sync([&](Transaction& t) {
    Object ann = t.object(ann_id);
    Object book = t.object(book_id);
    // Done before the savepoint: kept.
    Object before = t.create(entity("Book"));
    before.set_string(attr("Book", "title"), "Before");
    before.set_to_one(rel("Book", "author"), ann);
    // The id is needed later: the savepoint deletes this book, and the checks after the rollback
    // look it up afresh.
    before_id = before.id();
    ASSERT_EQ(titles(t).size(), 2u);  // the member set is loaded when the savepoint opens

    // The body touches every kind of change in turn: attributes, a new object, both kinds of
    // relationship, a delete and after-commit work. Each has to be undone separately.
    std::exception_ptr failure = t.savepoint([&] {
      ann.set_int(attr("Author", "age"), 31);
      ann.set_string(attr("Author", "note"), "changed");
      Object inside = t.create(entity("Book"));
      inside.set_string(attr("Book", "title"), "Inside");
      inside.set_to_one(rel("Book", "author"), ann);
      made = inside.id();
      book.remove(rel("Book", "shelves"), t.object(shelf_id));
      t.delete_object(before);
      // Belongs to the savepoint, so it must be dropped with it even though the transaction itself
      // commits later.
      t.after_commit([&] { ++after_commit_runs; });
      // Three books were made and Before is deleted, so 3 - 1 = 2. The count also pushes pending
      // rows to the file, which means the rollback has to undo SQL work and not just state in
      // memory.
      EXPECT_EQ(t.count(FetchRequest(entity("Book"))), 2u);  // First and Inside, in the file too
      throw std::runtime_error("forced");
    });
    // Checked with ASSERT because rethrowing a null exception_ptr is undefined behaviour.
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), std::runtime_error);

    // The handles taken before the savepoint stay usable and read the restored values: age is back
    // from 31 to 30, and note, which was never set before, has no value again.
    EXPECT_EQ(ann.get_int(attr("Author", "age")), 30);
    EXPECT_FALSE(ann.get_string(attr("Author", "note")));
    EXPECT_FALSE(t.object(made));
    // The number is the same as inside the savepoint but the books differ: now First and Before.
    // The titles on the next line tell the two cases apart.
    EXPECT_EQ(t.count(FetchRequest(entity("Book"))), 2u);
    EXPECT_EQ(titles(t), (std::vector<std::string>{"First", "Before"}));
    // The removed shelf link is checked from both ends, since each object holds its own side of
    // the many-to-many relationship.
    EXPECT_EQ(book.to_many(rel("Book", "shelves")).size(), 1u);
    EXPECT_EQ(t.object(shelf_id).to_many(rel("Shelf", "books")).size(), 1u);
    EXPECT_TRUE(t.object(before_id));
    // Ann was changed only inside the savepoint, so her mark goes with it. The write that follows
    // sets a new one.
    EXPECT_FALSE(ann.changed("age"));

    // The transaction goes on and commits what it kept plus what came after.
    ann.set_int(attr("Author", "age"), 32);
  });
  EXPECT_EQ(after_commit_runs, 0);
  ASSERT_EQ(commits.size(), 1u);
  // Inside was undone and must not be reported as inserted. The delete of Before was undone too,
  // so that book counts as an insert and the deleted list is empty.
  ASSERT_EQ(commits[0].inserted.size(), 1u);
  EXPECT_EQ(commits[0].inserted[0].id, before_id);
  EXPECT_TRUE(commits[0].deleted.empty());
  // The flag guards against an empty pass: without it, a commit that left Ann out would skip the
  // checks in the loop and still succeed.
  bool ann_updated = false;
  for (const auto& change : commits[0].updated) {
    if (change.id != ann_id) continue;
    ann_updated = true;
    EXPECT_TRUE(change.changed("age"));
    // note was written only in the failed savepoint, so observers must not hear of it, although
    // Ann is reported for her age.
    EXPECT_FALSE(change.changed("note"));
  }
  EXPECT_TRUE(ann_updated);
  stack->perform_read([&](Transaction& t) {
    // 32 is the value written after the rollback; 31 would mean that the savepoint's write had
    // survived.
    EXPECT_EQ(t.object(ann_id).get_int(attr("Author", "age")), 32);
    EXPECT_EQ(t.count(FetchRequest(entity("Book"))), 2u);
    EXPECT_FALSE(t.object(made));
  });
}

TEST_F(SavepointTest, AReleasedSavepointKeepsItsChangesAndItsAfterCommitWork) {
  int after_commit_runs = 0;
  ObjectId made;
  stack->perform_sync([&](Transaction& t) {
    // A null exception_ptr is false, so EXPECT_FALSE here states that the savepoint was released.
    EXPECT_FALSE(t.savepoint([&] {
      Object inside = t.create(entity("Book"));
      inside.set_string(attr("Book", "title"), "Inside");
      inside.set_to_one(rel("Book", "author"), t.object(ann_id));
      made = inside.id();
      t.after_commit([&] { ++after_commit_runs; });
    }));
  });
  // Releasing the savepoint hands the work on to the transaction, whose commit runs it exactly
  // once before perform_sync returns.
  EXPECT_EQ(after_commit_runs, 1);
  stack->perform_read([&](Transaction& t) { EXPECT_EQ(titles(t), (std::vector<std::string>{"First", "Inside"})); });
}

TEST_F(SavepointTest, SavepointsNest) {
  stack->perform_sync([&](Transaction& t) {
    Object ann = t.object(ann_id);
    // A failed savepoint inside a released one. Age goes from 30 to 40 in the outer and to 50 in
    // the inner; the inner rollback returns it to 40, not to 30, and brings the deleted book back.
    EXPECT_FALSE(t.savepoint([&] {
      ann.set_int(attr("Author", "age"), 40);
      EXPECT_TRUE(t.savepoint([&] {
        ann.set_int(attr("Author", "age"), 50);
        t.delete_object(t.object(book_id));
        throw std::runtime_error("inner");
      }));
      EXPECT_EQ(ann.get_int(attr("Author", "age")), 40);
      EXPECT_TRUE(t.object(book_id));
    }));
    // The reverse case: the inner savepoint is released, but that only merges it into the outer
    // one, so the outer failure takes its note back as well.
    EXPECT_TRUE(t.savepoint([&] {
      EXPECT_FALSE(t.savepoint([&] { ann.set_string(attr("Author", "note"), "inner kept"); }));
      throw std::runtime_error("outer");
    }));
    EXPECT_FALSE(ann.get_string(attr("Author", "note")));
  });
  stack->perform_read([&](Transaction& t) {
    // The release of the first pair survives the failure of the second, so 40 is what gets
    // committed.
    EXPECT_EQ(t.object(ann_id).get_int(attr("Author", "age")), 40);
    EXPECT_FALSE(t.object(ann_id).get_string(attr("Author", "note")));
    EXPECT_TRUE(t.object(book_id));
  });
}

// An object's change marks after nested savepoints: a failed inner one takes back only what it
// marked, a failed outer one also what a released inner one marked, and marks from before the
// savepoints stay.
TEST_F(SavepointTest, ChangeMarksFollowNestedSavepoints) {
  std::vector<CommitInfo> commits;
  stack->add_commit_observer([&](const CommitInfo& info) { commits.push_back(info); });
  stack->perform_sync([&](Transaction& t) {
    Object ann = t.object(ann_id);
    Object book = t.object(book_id);
    book.set_string(attr("Book", "title"), "Renamed");  // written before the savepoints
    EXPECT_FALSE(t.savepoint([&] {
      ann.set_int(attr("Author", "age"), 40);
      // The inner failure must clear the marks for note and shelves but leave the age mark of the
      // outer savepoint and the title mark of the transaction.
      EXPECT_TRUE(t.savepoint([&] {
        ann.set_string(attr("Author", "note"), "inner");
        book.remove(rel("Book", "shelves"), t.object(shelf_id));
        throw std::runtime_error("inner");
      }));
      EXPECT_TRUE(ann.changed("age"));
      EXPECT_FALSE(ann.changed("note"));
      EXPECT_FALSE(book.changed("shelves"));
      EXPECT_TRUE(book.changed("title"));
      // Marks note a second time, now on behalf of the outer savepoint. As that one is released,
      // this mark stays.
      ann.set_string(attr("Author", "note"), "outer");
    }));
    EXPECT_TRUE(ann.changed("note"));
    EXPECT_TRUE(t.savepoint([&] {
      EXPECT_FALSE(t.savepoint([&] {
        ann.set_string(attr("Author", "name"), "Anne");
        book.remove(rel("Book", "shelves"), t.object(shelf_id));
      }));
      // The title already carries a mark from before the savepoints. Rolling back this second
      // write restores the value but must not clear that older mark, which the commit checks below
      // rely on.
      book.set_string(attr("Book", "title"), "Renamed again");
      throw std::runtime_error("outer");
    }));
    // name was marked in a released inner savepoint and falls with the outer one, whereas age and
    // note were marked by an earlier released savepoint and stay.
    EXPECT_FALSE(ann.changed("name"));
    EXPECT_TRUE(ann.changed("age"));
    EXPECT_TRUE(ann.changed("note"));
    EXPECT_FALSE(book.changed("shelves"));
  });
  ASSERT_EQ(commits.size(), 1u);
  bool ann_updated = false, book_updated = false;
  for (const auto& change : commits[0].updated) {
    if (change.id == ann_id) {
      ann_updated = true;
      EXPECT_TRUE(change.changed("age"));
      EXPECT_TRUE(change.changed("note"));
      EXPECT_FALSE(change.changed("name"));
    } else if (change.id == book_id) {
      book_updated = true;
      EXPECT_TRUE(change.changed("title"));
      // The shelf link was removed in two savepoints and restored both times, so the commit
      // reports no change to it.
      EXPECT_FALSE(change.changed("shelves"));
    }
  }
  EXPECT_TRUE(ann_updated);
  EXPECT_TRUE(book_updated);
  stack->perform_read([&](Transaction& t) {
    EXPECT_EQ(t.object(ann_id).get_string(attr("Author", "note")), std::optional<std::string>("outer"));
    EXPECT_EQ(t.object(book_id).get_string(attr("Book", "title")), std::optional<std::string>("Renamed"));
  });
}

// A savepoint opened before the transaction wrote anything stands for the whole transaction:
// its rollback starts the transaction again, and what comes after it commits as usual.
TEST_F(SavepointTest, AFailedFirstSavepointOfATransactionLeavesTheTransactionUsable) {
  std::vector<CommitInfo> commits;
  stack->add_commit_observer([&](const CommitInfo& info) { commits.push_back(info); });
  int after_commit_runs = 0;
  ObjectId made, kept;
  stack->perform_sync([&](Transaction& t) {
    Object ann = t.object(ann_id);
    EXPECT_EQ(ann.get_int(attr("Author", "age")), 30);  // read first: no write yet
    // Nothing has been written yet, so this rollback has no earlier work of the transaction to
    // return to. Objects loaded by the read above must still work afterwards.
    EXPECT_TRUE(t.savepoint([&] {
      ann.set_int(attr("Author", "age"), 31);
      Object inside = t.create(entity("Book"));
      inside.set_string(attr("Book", "title"), "Inside");
      inside.set_to_one(rel("Book", "author"), ann);
      made = inside.id();
      t.after_commit([&] { ++after_commit_runs; });
      EXPECT_EQ(t.count(FetchRequest(entity("Book"))), 2u);  // written to the file
      throw std::runtime_error("forced");
    }));
    EXPECT_EQ(ann.get_int(attr("Author", "age")), 30);
    EXPECT_FALSE(t.object(made));
    // First and Inside made 2 within the savepoint; with Inside gone only First is left.
    EXPECT_EQ(t.count(FetchRequest(entity("Book"))), 1u);
    // A second savepoint, now after a write of the transaction, and one more change.
    EXPECT_FALSE(t.savepoint([&] {
      Object later = t.create(entity("Book"));
      later.set_string(attr("Book", "title"), "Later");
      later.set_to_one(rel("Book", "author"), ann);
      kept = later.id();
    }));
    // A plain write outside any savepoint, to show that the restarted transaction still commits
    // both kinds of change together.
    ann.set_int(attr("Author", "age"), 33);
  });
  EXPECT_EQ(after_commit_runs, 0);
  // The restart inside the transaction must not show up as a commit of its own: observers are told
  // once, with the later book as the only insert.
  ASSERT_EQ(commits.size(), 1u);
  ASSERT_EQ(commits[0].inserted.size(), 1u);
  EXPECT_EQ(commits[0].inserted[0].id, kept);
  EXPECT_NE(made, kept);  // an id given inside the failed savepoint is not given again
  stack->perform_read([&](Transaction& t) {
    EXPECT_EQ(t.object(ann_id).get_int(attr("Author", "age")), 33);
    EXPECT_EQ(titles(t), (std::vector<std::string>{"First", "Later"}));
  });
}

// A row the file refuses (here a trigger) fails the savepoint it was made in, not the commit.
TEST_F(SavepointTest, AStoreErrorWhileTheSavepointsRowsAreWrittenIsItsOwnFailure) {
  // Installed before the transaction begins, because SQLite lets only one connection write at a
  // time. The trigger matches the title 'bad' alone, so other inserts pass.
  exec_on_file(stack->file(),
               "CREATE TRIGGER refuse_bad BEFORE INSERT ON Book WHEN NEW.title = 'bad' "
               "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  stack->perform_sync([&](Transaction& t) {
    // The body itself returns normally and never queries. The insert is refused when the savepoint
    // writes its pending rows at its end, so the failure lands here and not at the commit.
    std::exception_ptr failure = t.savepoint([&] {
      Object bad = t.create(entity("Book"));
      bad.set_string(attr("Book", "title"), "bad");
      bad.set_to_one(rel("Book", "author"), t.object(ann_id));
    });
    ASSERT_TRUE(failure);
    try {
      std::rethrow_exception(failure);
    } catch (const StoreError& e) {
      EXPECT_EQ(e.code(), StoreErrorCode::sqlite);
    }
    // The refused row must no longer be pending, or it would be written again and fail this
    // savepoint or the commit too.
    EXPECT_FALSE(t.savepoint([&] {
      Object good = t.create(entity("Book"));
      good.set_string(attr("Book", "title"), "good");
      good.set_to_one(rel("Book", "author"), t.object(ann_id));
    }));
  });
  stack->perform_read([&](Transaction& t) { EXPECT_EQ(titles(t), (std::vector<std::string>{"First", "good"})); });
}

TEST_F(SavepointTest, RollbackWorkRunsWhenWhatItFollowsIsUndoneAndNeverAfterACommit) {
  std::vector<std::string> ran;
  // Makes a callback that records its label. The label is copied into the callback because the
  // callback outlives this call; the list is shared by reference so that all callbacks write to
  // one record in the order they run.
  auto note = [&ran](std::string what) { return [&ran, what] { ran.push_back(what); }; };
  using Names = std::vector<std::string>;

  // A failed savepoint runs its own work at once, newest first, including the work of the
  // savepoints released inside it; the transaction's commit drops the rest unrun.
  stack->perform_sync([&](Transaction& t) {
    t.after_rollback(note("transaction"));
    EXPECT_TRUE(t.savepoint([&] {
      t.after_rollback(note("outer 1"));
      EXPECT_FALSE(t.savepoint([&] { t.after_rollback(note("released inner")); }));
      EXPECT_TRUE(t.savepoint([&] {
        t.after_rollback(note("failed inner"));
        throw std::runtime_error("inner");
      }));
      // The failed inner savepoint has run its own work only. The work of the released one now
      // belongs to the outer savepoint and waits for its outcome.
      EXPECT_EQ(ran, Names{"failed inner"});
      t.after_rollback(note("outer 2"));
      throw std::runtime_error("outer");
    }));
    // The outer savepoint holds outer 1, released inner and outer 2, in order of registration, and
    // runs them backwards. The transaction's own callback is not among them.
    EXPECT_EQ(ran, (Names{"failed inner", "outer 2", "released inner", "outer 1"}));
    // Cleared so that the check after the commit sees only the two callbacks still registered,
    // transaction and kept, both of which must be dropped.
    ran.clear();
    EXPECT_FALSE(t.savepoint([&] { t.after_rollback(note("kept")); }));
  });
  EXPECT_TRUE(ran.empty());

  // A body that fails runs all of its work.
  EXPECT_THROW(stack->perform_sync([&](Transaction& t) {
    t.after_rollback(note("before"));
    EXPECT_FALSE(t.savepoint([&] { t.after_rollback(note("released")); }));
    throw std::runtime_error("body");
  }),
               std::runtime_error);
  // Work from a released savepoint takes its place in the transaction's list, so the newest-first
  // order runs across it: released was registered after before and runs first.
  EXPECT_EQ(ran, (Names{"released", "before"}));

  // So does a commit that the file refuses.
  ran.clear();
  exec_on_file(stack->file(),
               "CREATE TRIGGER refuse_bad BEFORE INSERT ON Book WHEN NEW.title = 'bad' "
               "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  // Here the body succeeds and the insert fails only at the commit, so rollback work must be held
  // until the commit has gone through.
  EXPECT_THROW(stack->perform_sync([&](Transaction& t) {
    Object bad = t.create(entity("Book"));
    bad.set_string(attr("Book", "title"), "bad");
    bad.set_to_one(rel("Book", "author"), t.object(ann_id));
    t.after_rollback(note("refused"));
  }),
               StoreError);
  EXPECT_EQ(ran, Names{"refused"});
}

}  // namespace
}  // namespace nova::data::test
