/*
 * Exercises the store's stack on real SQLite files: opening and refusing files, file modes, data
 * steps, optimizing, closing, and the rules for synchronous, read and asynchronous transactions.
 * Effects are checked through later transactions and, where the file itself matters, from outside
 * the stack with a separate read-only connection, file system calls or a trace of the SQL
 * statements. Tests that reopen a store reset the stack first and open the same path again. The
 * closing test covers the fatal error path, which ends the process and so runs in a child process.
 */
#include "Platform/Data/StoreError.h"
#include "TestModel.h"
#include "support/SqliteStatementTrace.h"

#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace nova::data::test {
namespace {

// Returns the first column of the first row as text. A statement that fails to prepare, a result
// without rows and a NULL value all give an empty string, which shows up as a mismatch in the
// callers' comparisons.
std::string query_text(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  std::string out;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
    // The text belongs to the statement, so it is copied before the statement is finalized.
    if (auto* t = sqlite3_column_text(stmt, 0)) out = reinterpret_cast<const char*>(t);
  }
  // Finalized before the close, since sqlite3_close refuses a connection that still has
  // statements. A statement that was never prepared is null, which finalize accepts.
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return out;
}

using StackTest = StoreFixture;

TEST_F(StackTest, FileRunsInWalModeWithTheModelsSchema) {
  const auto file = stack->file();
  // WAL mode is recorded in the database file, so a separate connection sees it too.
  EXPECT_EQ(query_text(file, "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(query_text(file, "SELECT value FROM nova_metadata WHERE key = 'model_name'"), "Library");
  EXPECT_EQ(query_text(file, "SELECT value FROM nova_metadata WHERE key = 'model_version'"), library_model().version());
  // Sub-entities share their root's table; many-to-many relationships have a join table.
  EXPECT_EQ(query_text(file, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'EBook'"), "0");
  EXPECT_EQ(query_text(file, "SELECT count(*) FROM sqlite_master WHERE name = 'Book_shelves'"), "1");
  EXPECT_EQ(query_text(file, "SELECT count(*) FROM sqlite_master WHERE name = 'Book_author_published'"), "1");
}

TEST_F(StackTest, TheStoreFileAndItsCompanionsAreOwnerOnlyWhateverTheUmask) {
  const std::filesystem::path file = stack->file();
  // The stack is let go before its files are removed, so that the next open creates them anew
  // under the umask set below.
  stack.reset();
  const auto with = [&](const char* suffix) { return std::filesystem::path(file.string() + suffix); };
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(with(suffix));

  // With this umask a file created the usual way with 0666 would end up as 0644, readable to
  // others. A mode of 0600 can then only come from the store itself.
  nova::test::ScopedUmask umask(0022);
  stack = open_stack();
  // A write is needed before the checks, as the -wal and -shm files have to exist by then.
  stack->perform_sync([&](Transaction& t) { t.create(entity("Author")).set_string(attr("Author", "name"), "Ann"); });
  // SQLite gives the -wal and -shm files it makes the mode of the store file.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    ASSERT_TRUE(std::filesystem::exists(with(suffix))) << suffix;
    EXPECT_EQ(nova::test::mode_of(with(suffix)), 0600u) << suffix;
  }

  // Files an older run left readable to others are narrowed when the store is opened.
  for (const char* suffix : {"", "-wal", "-shm"}) chmod(with(suffix).c_str(), 0644);
  auto second = open_stack();
  for (const char* suffix : {"", "-wal", "-shm"}) EXPECT_EQ(nova::test::mode_of(with(suffix)), 0600u) << suffix;
}

TEST_F(StackTest, DataStepsRunOncePerFileAndAFailedOneIsRolledBackAndTriedAgain) {
  stack.reset();
  // Collects reported errors in memory. The test keeps its own shared pointer, so it can read them
  // after the stack has been given the logger.
  struct Reports : StoreLogger {
    void report_error(std::string_view text) override { errors.emplace_back(text); }
    std::vector<std::string> errors;
  };
  auto reports = std::make_shared<Reports>();
  int first_runs = 0, second_runs = 0;
  // Captured by reference by the second step, so changing it between two opens decides whether
  // that step fails.
  bool second_fails = true;
  const auto add_author = [&](Transaction& t, const char* name) {
    t.create(entity("Author")).set_string(attr("Author", "name"), name);
  };
  // Builds new options for each open, because they are moved into the stack. The counters live
  // outside, so they add up over all opens of the same file.
  const auto open_with_steps = [&] {
    StackOptions options;
    options.file = folder.path() / "library.sqlite";
    options.model = &library_model();
    options.logger = reports;
    options.data_steps = {
        {"first",
         [&](Transaction& t) {
           ++first_runs;
           add_author(t, "first");
         }},
        {"second",
         [&](Transaction& t) {
           ++second_runs;
           add_author(t, "second");
           // Thrown after the author was added, so the author count shows whether the step's write
           // was rolled back.
           if (second_fails) throw std::runtime_error("not today");
         }},
    };
    return Stack::open(std::move(options));
  };
  const auto authors = [&] {
    return stack->perform_read([&](Transaction& t) { return t.count(FetchRequest(entity("Author"))); });
  };

  // A failing step does not stop the store from opening: the first step's author is there, and the
  // failure reaches only the logger.
  stack = open_with_steps();
  EXPECT_EQ(first_runs, 1);
  EXPECT_EQ(second_runs, 1);
  EXPECT_EQ(authors(), 1u);  // the failed step left nothing
  ASSERT_EQ(reports->errors.size(), 1u);
  EXPECT_EQ(reports->errors[0], "data step second failed: not today");

  stack.reset();
  second_fails = false;
  // The first step is remembered as done and skipped; the second, which failed, runs again. That
  // gives one author from each, 2 in all.
  stack = open_with_steps();
  EXPECT_EQ(first_runs, 1);
  EXPECT_EQ(second_runs, 2);
  EXPECT_EQ(authors(), 2u);

  stack.reset();
  // With both steps done, a third open runs neither and the counts stay as they were.
  stack = open_with_steps();
  EXPECT_EQ(first_runs, 1);
  EXPECT_EQ(second_runs, 2);
  EXPECT_EQ(authors(), 2u);
}

TEST_F(StackTest, ReopeningKeepsDataAndAnotherModelIsRefused) {
  stack->perform_sync([&](Transaction& t) { t.create(entity("Author")).set_string(attr("Author", "name"), "Ann"); });
  stack.reset();
  stack = open_stack();
  EXPECT_EQ(stack->perform_read([&](Transaction& t) { return t.count(FetchRequest(entity("Author"))); }), 1u);
  stack.reset();

  // Carries the same name as the real model but has just one entity with one attribute, so the
  // refusal cannot rest on the name and has to come from the version.
  Model other("Library");
  other.entity("Author").attribute("name", AttributeType::string);
  other.finalize();
  StackOptions options;
  options.file = folder.path() / "library.sqlite";
  options.model = &other;
  try {
    Stack::open(options);
    FAIL() << "a file of another model version was opened";
  } catch (const StoreError& e) {
    EXPECT_EQ(e.code(), StoreErrorCode::model_mismatch);
  }
}

TEST_F(StackTest, ClosingCutsTheLogIntoTheFileAndRefusesLaterTransactionsWhileTheStackIsStillHeld) {
  std::filesystem::path log = stack->file();
  // Appends to the file name itself; the / operator would add a new path component instead.
  log += "-wal";
  stack->perform_sync([&](Transaction& t) { t.create(entity("Author")).set_string(attr("Author", "name"), "Ann"); });
  EXPECT_EQ(stack->perform_read([&](Transaction& t) { return t.count(FetchRequest(entity("Author"))); }), 1u);
  // Makes sure there is something in the log to move; otherwise the checks after closing would
  // prove nothing.
  ASSERT_GT(std::filesystem::file_size(log), 0u) << "the write is in the log";

  // Others still hold the stack (as monitors and late work do at the end of a process).
  const std::shared_ptr<Stack> held = stack;
  EXPECT_TRUE(held->close());
  EXPECT_TRUE(held->closed());
  // Either outcome will do: SQLite may delete the log on the last close or leave it empty.
  EXPECT_TRUE(!std::filesystem::exists(log) || std::filesystem::file_size(log) == 0u);
  EXPECT_EQ(query_text(held->file(), "SELECT count(*) FROM Author"), "1") << "the file alone holds the write";
  // Both kinds of transaction are tried, and both must fail with an error rather than reopen the
  // file or wait.
  for (const bool write : {false, true}) {
    try {
      if (write) {
        held->perform_sync([&](Transaction& t) { t.create(entity("Author")); });
      } else {
        held->perform_read([&](Transaction& t) { return t.count(FetchRequest(entity("Author"))); });
      }
      ADD_FAILURE() << "a transaction ran on a closed store";
    } catch (const StoreError& e) {
      EXPECT_EQ(e.code(), StoreErrorCode::misuse);
    }
  }
  EXPECT_FALSE(held->close()) << "a second close has nothing to close";
}

// The store's statements, seen from the fixture's stack on.
class TracedStackTest : public StackTest {
 protected:
  // Counts the optimize statements traced so far. The tests compare running totals, so the trace
  // is never reset.
  std::size_t optimizations() const { return trace.matching({"PRAGMA optimize"}).size(); }
  nova::test::SqliteStatementTrace trace;
};

TEST_F(TracedStackTest, OptimizingGathersThePlannersStatisticsAndClosingOptimizesFirst) {
  stack->perform_sync([&](Transaction& t) { t.create(entity("Author")).set_string(attr("Author", "name"), "Ann"); });
  stack->optimize();
  EXPECT_EQ(optimizations(), 1u);
  // The writer is taken for the whole transaction: optimizing from inside it would wait forever.
  stack->perform_sync([&](Transaction&) {
    try {
      // Must be refused at once with an error, as the comment above explains; the unchanged total
      // after the transaction shows that no statement was sent either.
      stack->optimize();
      ADD_FAILURE() << "optimized inside a transaction";
    } catch (const StoreError& e) {
      EXPECT_EQ(e.code(), StoreErrorCode::misuse);
    }
  });
  EXPECT_EQ(optimizations(), 1u);

  // Closing runs one more optimize while the connection is still open, which takes the total from
  // 1 to 2.
  EXPECT_TRUE(stack->close());
  EXPECT_EQ(optimizations(), 2u);
  EXPECT_FALSE(stack->close());
  stack->optimize();  // closed: nothing
  EXPECT_EQ(optimizations(), 2u) << "a closed store has nothing to optimize";
}

TEST_F(StackTest, AFileThatIsNoDatabaseFailsToOpen) {
  // 4096 bytes of text without SQLite's file header. The error has to carry the open_failed code
  // and not the general sqlite one.
  nova::test::write_file(folder.path() / "junk.sqlite", std::string(4096, 'x'));
  StackOptions options;
  options.file = folder.path() / "junk.sqlite";
  options.model = &library_model();
  try {
    Stack::open(options);
    FAIL() << "junk opened";
  } catch (const StoreError& e) {
    EXPECT_EQ(e.code(), StoreErrorCode::open_failed);
  }
}

TEST_F(StackTest, AFailingBodyRollsBackEverythingItDid) {
  ObjectId kept;
  stack->perform_sync([&](Transaction& t) {
    Object a = t.create(entity("Author"));
    a.set_string(attr("Author", "name"), "kept");
    kept = a.id();
  });
  // Mixes a changed attribute, a new linked object and a delete of the link's target before it
  // throws, so the rollback has to undo changes that depend on each other.
  EXPECT_THROW(stack->perform_sync([&](Transaction& t) {
    t.object(kept).set_string(attr("Author", "name"), "changed");
    Object b = t.create(entity("Book"));
    b.set_to_one(rel("Book", "author"), t.object(kept));
    t.delete_object(t.object(kept));
    throw std::runtime_error("body failed");
  }), std::runtime_error);
  stack->perform_read([&](Transaction& t) {
    Object a = t.object(kept);
    ASSERT_TRUE(a);
    EXPECT_EQ(a.get_string(attr("Author", "name")), "kept");
    EXPECT_EQ(t.count(FetchRequest(entity("Book"))), 0u);
  });
}

TEST_F(StackTest, ACancelledTransactionSavesNothingAndFailsWithTheCancelCode) {
  ObjectId kept;
  stack->perform_sync([&](Transaction& t) {
    Object a = t.create(entity("Author"));
    a.set_string(attr("Author", "name"), "kept");
    kept = a.id();
  });
  try {
    stack->perform_sync([&](Transaction& t) {
      t.object(kept).set_string(attr("Author", "name"), "changed");
      t.create(entity("Book"));
      // cancel leaves the body by throwing, so nothing after it would run. The caller gets the
      // same error from perform_sync and can tell it from a real failure by its code.
      t.cancel();
    });
    FAIL() << "the cancel did not end the body";
  } catch (const StoreError& e) {
    EXPECT_EQ(e.code(), StoreErrorCode::cancelled);
  }
  stack->perform_read([&](Transaction& t) {
    EXPECT_EQ(t.object(kept).get_string(attr("Author", "name")), "kept");
    EXPECT_EQ(t.count(FetchRequest(entity("Book"))), 0u);
  });
}

TEST_F(StackTest, TheBodysOwnErrorPassesThroughUnchanged) {
  // Not derived from std::exception, so it arrives intact only if the stack rethrows the original
  // object and does not wrap or translate it.
  struct BodyError {
    int code;
  };
  try {
    // The return type is spelled out because a body that only throws would otherwise be deduced as
    // void; this way the path with a result value is covered.
    stack->perform_sync([](Transaction&) -> int { throw BodyError{42}; });
    FAIL();
  } catch (const BodyError& e) {
    EXPECT_EQ(e.code, 42);
  }
}

TEST_F(StackTest, ObjectsAndTransactionsAreRefusedOutsideTheirTransaction) {
  Object escaped;
  // The transaction commits normally. What makes the object unusable afterwards is that its
  // transaction has ended, not that its data is gone.
  stack->perform_sync([&](Transaction& t) { escaped = t.create(entity("Author")); });
  try {
    escaped.get_string(attr("Author", "name"));
    FAIL();
  } catch (const StoreError& e) {
    EXPECT_EQ(e.code(), StoreErrorCode::misuse);
  }
  // Transactions do not nest.
  stack->perform_sync([&](Transaction&) {
    try {
      stack->perform_read([](Transaction&) {});
      FAIL();
    } catch (const StoreError& e) {
      EXPECT_EQ(e.code(), StoreErrorCode::misuse);
    }
  });
}

TEST_F(StackTest, ReadTransactionsReadTheLastCommitAndRefuseChanges) {
  stack->perform_sync([&](Transaction& t) { t.create(entity("Author")); });
  stack->perform_read([&](Transaction& t) {
    EXPECT_EQ(t.count(FetchRequest(entity("Author"))), 1u);
    try {
      t.create(entity("Author"));
      FAIL();
    } catch (const StoreError& e) {
      EXPECT_EQ(e.code(), StoreErrorCode::read_only);
    }
    Object a = t.fetch_one(FetchRequest(entity("Author")));
    // Objects that were fetched in a read transaction are as read-only as the transaction itself:
    // setters throw, not just create.
    EXPECT_THROW(a.set_int(attr("Author", "age"), 3), StoreError);
  });
}

TEST_F(StackTest, AReaderSeesNothingOfAnOpenWrite) {
  // Two promises fix the order between the threads: the writer signals once its insert is made,
  // then holds its transaction open until the reader has counted.
  std::promise<void> written;
  std::promise<void> read_done;
  // Needs a thread of its own because perform_sync does not return until its body has ended.
  auto writer = std::async(std::launch::async, [&] {
    stack->perform_sync([&](Transaction& t) {
      t.create(entity("Author"));
      t.count(FetchRequest(entity("Author")));  // the insert is now inside the open SQLite transaction
      written.set_value();
      read_done.get_future().wait();
    });
  });
  written.get_future().wait();
  // Runs while the write is still open. It has to return without waiting for the writer, which is
  // itself waiting for this read.
  EXPECT_EQ(stack->perform_read([&](Transaction& t) { return t.count(FetchRequest(entity("Author"))); }), 0u);
  read_done.set_value();
  // Waits for the commit and rethrows an error from the writer thread, so the last count starts
  // after the commit.
  writer.get();
  EXPECT_EQ(stack->perform_read([&](Transaction& t) { return t.count(FetchRequest(entity("Author"))); }), 1u);
}

TEST_F(StackTest, AsynchronousTransactionsReportTheirValueOrError) {
  std::promise<int> value;
  stack->perform_async([&](Transaction& t) {
        t.create(entity("Author"));
        return static_cast<int>(t.count(FetchRequest(entity("Author"))));
      },
      [&](int v) { value.set_value(v); }, [&](std::exception_ptr) { value.set_value(-1); });
  EXPECT_EQ(value.get_future().get(), 1);

  std::promise<std::string> failure;
  stack->perform_async([&](Transaction& t) { t.create(entity("Author")); throw std::runtime_error("no"); },
                       [&] { failure.set_value("success"); },
                       [&](std::exception_ptr e) {
                         try {
                           std::rethrow_exception(e);
                         } catch (const std::exception& x) {
                           failure.set_value(x.what());
                         }
                       });
  EXPECT_EQ(failure.get_future().get(), "no");
  stack->drain();
  // Only the first transaction's author is left: the second one created an author too, but its
  // exception rolled it back.
  EXPECT_EQ(stack->perform_read([&](Transaction& t) { return t.count(FetchRequest(entity("Author"))); }), 1u);
}

TEST_F(StackTest, AsynchronousTransactionsRunOneAtATimeInOrder) {
  constexpr int n = 20;
  std::mutex m;
  std::vector<int> order;
  // Number of bodies running at this moment. fetch_add returns the value before the addition, so
  // anything but 0 means that another body had not finished.
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  for (int i = 0; i < n; ++i) {
    // i is copied because the loop moves on before the body runs. The other captures are
    // references to locals, which stay alive because the test drains the stack before it returns.
    stack->perform_async([&, i](Transaction& t) {
          if (inside.fetch_add(1) != 0) overlapped = true;
          t.create(entity("Author")).set_int(attr("Author", "age"), i);
          inside.fetch_sub(1);
          return i;
        },
        [&](int v) {
          std::lock_guard lock(m);
          order.push_back(v);
        },
        [](std::exception_ptr) {});
  }
  // Waits for all queued transactions and their handlers, after which order can be read without
  // the lock.
  stack->drain();
  EXPECT_FALSE(overlapped);
  // ASSERT stops the test on a short list, since the loop below would index past its end.
  ASSERT_EQ(order.size(), static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) EXPECT_EQ(order[i], i);
}

}  // namespace
}  // namespace nova::data::test

namespace nova::data::test {
namespace {

TEST(StoreFatalTest, AFatalErrorIsReportedAndStopsTheProcess) {
  // The threadsafe style runs the test binary again for the child instead of only forking, which
  // suits a process where other tests may have started threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  StoreLogger logger;
  // The second argument is a pattern matched against the child's error output, so the message must
  // reach stderr before the process dies.
  EXPECT_DEATH(store_fatal(logger, "cannot roll back", "/src/Platform/Data/Stack.cpp", 12, "run"),
               "store fatal error at /src/Platform/Data/Stack.cpp:12 run: cannot roll back");
}

}  // namespace
}  // namespace nova::data::test
