#include "../TestModel.h"
#include "MonitorRecorder.h"
#include "Platform/Data/ListMonitor.h"
#include "Platform/Data/ObjectMonitor.h"
#include "Platform/Data/ReadContext.h"
#include "Platform/Dispatch/MainQueue.h"

#include <random>

namespace nova::data::test {
namespace {

class ListMonitorTest : public StoreFixture {
 protected:
  // Books with fewer than 15 pages, by pages, then by title from Z to A (ties by id).
  FetchRequest short_books() const {
    return FetchRequest(entity("Book")).where(Key("pages") < 15).order_by("pages").order_by("title", false);
  }
  // The books a list shows through related objects: fewer than 15 pages; no author, or one
  // that is active and whose profile's bio is not "hidden"; on no shelf labelled "hidden". In
  // no order.
  FetchRequest related_books() const {
    return FetchRequest(entity("Book"))
        .where(Key("pages") < 15 && Key("author.active") != false && Key("author.profile.bio") != "hidden" &&
               !Key("shelves").any(Key("label") == "hidden"));
  }
  std::vector<ObjectId> fresh(const FetchRequest& request) {
    std::vector<ObjectId> ids;
    stack->perform_read([&](Transaction& t) {
      for (const Object& o : t.fetch(request)) ids.push_back(o.id());
    });
    return ids;
  }
  ObjectId add_book(int pages, const char* title, const char* entity_name = "Book") {
    return stack->perform_sync([&](Transaction& t) {
      Object b = t.create(entity(entity_name));
      b.set_int(attr("Book", "pages"), pages);
      if (title) b.set_string(attr("Book", "title"), title);
      return b.id();
    });
  }
  void edit(ObjectId id, const std::function<void(Object&)>& change) {
    stack->perform_sync([&](Transaction& t) {
      Object o = t.object(id);
      change(o);
    });
  }
};

// The random store the property test edits: books with their authors, the authors' profiles,
// and shelves. The list reads all of them through key paths.
struct RandomLibrary {
  std::mt19937 random;
  std::vector<ObjectId> books, authors, profiles, shelves;

  explicit RandomLibrary(unsigned seed) : random(seed) {}
  int pick(int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }
  // One of the objects (a null handle when there is none, or it was deleted in this transaction).
  Object any(Transaction& t, const std::vector<ObjectId>& ids) {
    return ids.empty() ? Object() : t.object(ids[static_cast<std::size_t>(pick(static_cast<int>(ids.size())))]);
  }
};

TEST_F(ListMonitorTest, RandomCommitsKeepTheListEqualToAFreshFetch) {
  const char* titles[] = {nullptr, "A", "B", "b", "Ü", "C"};
  const char* labels[] = {nullptr, "hidden", "x"};
  // By the author's age, then pages, then title from Z to A (text among the keys); and by the
  // author's age, then pages from high to low (integers and nil alone, many ties).
  const FetchRequest orders[] = {
      related_books().order_by("author.age").order_by("pages").order_by("title", false),
      related_books().order_by("author.age").order_by("pages", false),
  };
  for (const FetchRequest& request : orders) {
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
      SCOPED_TRACE("order " + std::to_string(&request - orders) + ", seed " + std::to_string(seed));
      stack = open_stack();
      RandomLibrary lib(seed);
      auto pick = [&](int n) { return lib.pick(n); };
      auto monitor = ListMonitor::make(stack, request);
      MonitorRecorder recorder;
      monitor->add_observer(&recorder);
      std::vector<ObjectId> previous = monitor->objects();
      int seen[MonitorEvent::did_refetch + 1] = {};
      int moved_by_related_objects = 0;  // change sets of commits that touched no book directly

      for (int step = 0; step < 300; ++step) {
        // One commit in three edits only related objects.
        const bool related_only = !lib.books.empty() && pick(3) == 0;
        bool touched_books = false;
        stack->perform_sync([&](Transaction& t) {
          const int operations = 1 + pick(4);
          for (int n = 0; n < operations; ++n) {
            Object book = lib.any(t, lib.books);
            Object author = lib.any(t, lib.authors);
            const int what = lib.books.empty() ? 0 : (related_only ? 8 + pick(8) : pick(16));
            if (what >= 1 && what <= 7 && !book) continue;  // deleted earlier in this transaction
            if (what <= 7) touched_books = true;
            switch (what) {
              case 0: {  // insert, sometimes of a sub-entity
                Object b = t.create(entity(pick(3) == 0 ? "EBook" : "Book"));
                b.set_int(attr("Book", "pages"), pick(20));
                if (const char* title = titles[pick(6)]) b.set_string(attr("Book", "title"), title);
                if (author && pick(4)) b.set_to_one(rel("Book", "author"), author);
                lib.books.push_back(b.id());
                break;
              }
              case 1:  // delete
                t.delete_object(book);
                break;
              case 2:
              case 3:  // sort key and possibly membership
                book.set_int(attr("Book", "pages"), pick(20));
                break;
              case 4:  // last sort key
                if (const char* title = titles[pick(6)]) book.set_string(attr("Book", "title"), title);
                else book.set_null(attr("Book", "title"));
                break;
              case 5:  // neither key nor membership
                book.set_data(attr("Book", "cover"), Bytes{static_cast<std::uint8_t>(pick(256))});
                break;
              case 6:  // another author, or none
                book.set_to_one(rel("Book", "author"), pick(4) ? author : Object());
                break;
              case 7:  // on or off a shelf
                if (Object shelf = lib.any(t, lib.shelves)) {
                  if (pick(2)) book.add(rel("Book", "shelves"), shelf);
                  else book.remove(rel("Book", "shelves"), shelf);
                }
                break;
              case 8: {  // a new author (a few of them, so that each holds several books)
                if (lib.authors.size() > 4 && pick(4)) break;
                Object a = t.create(entity("Author"));
                a.set_bool(attr("Author", "active"), pick(3) != 0);
                a.set_int(attr("Author", "age"), pick(5));
                lib.authors.push_back(a.id());
                break;
              }
              case 9:  // membership through a to-one
                if (author) author.set_bool(attr("Author", "active"), !author.get_bool(attr("Author", "active")));
                break;
              case 10:  // the first sort key, through a to-one
                if (!author) break;
                if (pick(4)) author.set_int(attr("Author", "age"), pick(5));
                else author.set_null(attr("Author", "age"));
                break;
              case 11: {  // membership two steps away, across the keyless side of a one-to-one
                if (!author) break;
                Object profile = author.to_one(rel("Author", "profile"));
                if (!profile) {
                  profile = t.create(entity("Profile"));
                  profile.set_to_one(rel("Profile", "author"), author);
                  lib.profiles.push_back(profile.id());
                }
                if (const char* bio = labels[pick(3)]) profile.set_string(attr("Profile", "bio"), bio);
                else profile.set_null(attr("Profile", "bio"));
                break;
              }
              case 12:  // a profile goes to another author (who lets go of theirs), or is deleted
                if (Object profile = lib.any(t, lib.profiles)) {
                  if (author && pick(2)) profile.set_to_one(rel("Profile", "author"), author);
                  else t.delete_object(profile);
                }
                break;
              case 13: {  // membership through a to-many: a shelf labelled "hidden" hides its books
                Object shelf = lib.shelves.empty() || pick(4) == 0 ? Object() : lib.any(t, lib.shelves);
                if (!shelf) {
                  shelf = t.create(entity("Shelf"));
                  lib.shelves.push_back(shelf.id());
                }
                if (const char* label = labels[pick(3)]) shelf.set_string(attr("Shelf", "label"), label);
                else shelf.set_null(attr("Shelf", "label"));
                break;
              }
              case 14:  // an author goes, with the books and profile it holds (a cascade)
                if (author && pick(8) == 0) t.delete_object(author);
                break;
              default:  // a shelf goes; its books lose it
                if (Object shelf = lib.any(t, lib.shelves); shelf && pick(3) == 0) t.delete_object(shelf);
            }
          }
        });
        recorder.events.clear();
        drain_main_queue();
        for (const MonitorEvent& e : recorder.events) ++seen[e.kind];
        if (!touched_books && !recorder.events.empty()) ++moved_by_related_objects;
        apply_change_sets(recorder.events, previous);
        ASSERT_FALSE(HasFatalFailure()) << "step " << step;
        const std::vector<ObjectId> expected = fresh(request);
        ASSERT_EQ(previous, expected) << "step " << step;
        ASSERT_EQ(monitor->objects(), expected) << "step " << step;
      }
      // The run exercised every kind of change, also without touching the listed objects.
      for (int kind : {MonitorEvent::deleted, MonitorEvent::inserted, MonitorEvent::updated, MonitorEvent::moved}) {
        EXPECT_GT(seen[kind], 0) << "kind " << kind;
      }
      EXPECT_GT(moved_by_related_objects, 0);
    }
  }
}

TEST_F(ListMonitorTest, ReportsEachKindOfChangeAtTheDocumentedIndexes) {
  const ObjectId a = add_book(1, "A");
  const ObjectId b = add_book(2, "B");
  const ObjectId c = add_book(3, "C");
  const ObjectId gone = add_book(4, "D");
  auto monitor = ListMonitor::make(stack, short_books());
  MonitorRecorder recorder;
  monitor->add_observer(&recorder);

  ObjectId added;
  stack->perform_sync([&](Transaction& t) {
    t.delete_object(t.object(gone));
    t.object(a).set_data(attr("Book", "cover"), Bytes{1});  // in place
    t.object(b).set_int(attr("Book", "pages"), 9);          // to the end
    Object n = t.create(entity("Book"));
    n.set_int(attr("Book", "pages"), 0);
    added = n.id();
  });
  drain_main_queue();
  using E = MonitorEvent;
  std::vector<std::tuple<int, ObjectId, size_t, size_t>> got;
  for (const E& e : recorder.events) got.emplace_back(e.kind, e.id, e.from, e.to);
  const std::vector<std::tuple<int, ObjectId, size_t, size_t>> want = {
      {E::will_change, {}, 0, 0}, {E::deleted, gone, 3, 0}, {E::inserted, added, 0, 0},
      {E::updated, a, 0, 0},      {E::moved, b, 1, 3},      {E::did_change, {}, 0, 0},
  };
  EXPECT_EQ(got, want);
  EXPECT_EQ(monitor->objects(), (std::vector<ObjectId>{added, a, c, b}));
  (void)c;
}

TEST_F(ListMonitorTest, RowsAreReadByWindowInListOrderWithTheirRelationships) {
  std::vector<ObjectId> books;
  stack->perform_sync([&](Transaction& t) {
    Object author = t.create(entity("Author"));
    author.set_string(attr("Author", "name"), "Ann");
    for (int pages = 10; pages > 0; --pages) {
      Object b = t.create(entity("Book"));
      b.set_int(attr("Book", "pages"), pages);
      b.set_to_one(rel("Book", "author"), author);
      books.push_back(b.id());
    }
  });
  auto monitor = ListMonitor::make(stack, short_books().prefetch("author"));
  std::vector<std::int64_t> pages;
  monitor->read_rows(2, 3, [&](std::vector<Object>& rows) {
    for (const Object& row : rows) {
      pages.push_back(row.get_int(attr("Book", "pages")));
      EXPECT_EQ(row.to_one(rel("Book", "author")).get_string(attr("Author", "name")), "Ann");
    }
  });
  EXPECT_EQ(pages, (std::vector<std::int64_t>{3, 4, 5}));
  std::size_t past_end = 99;
  monitor->read_rows(9, 5, [&](std::vector<Object>& rows) { past_end = rows.size(); });
  EXPECT_EQ(past_end, 1u);
}

TEST_F(ListMonitorTest, RowsLoadABatchAtATimeAsTheyAreRead) {
  std::vector<ObjectId> books;
  stack->perform_sync([&](Transaction& t) {
    Object author = t.create(entity("Author"));
    for (int pages = 0; pages < 10; ++pages) {
      Object b = t.create(entity("Book"));
      b.set_int(attr("Book", "pages"), pages);
      b.set_to_one(rel("Book", "author"), author);
      books.push_back(b.id());
    }
  });
  auto monitor = ListMonitor::make(stack, short_books().prefetch("author").batch_size(4));
  stack->perform_sync([&](Transaction& t) { t.delete_object(t.object(books[6])); });  // not yet reported
  monitor->read([&](ListMonitor::Rows& rows) {
    auto statements = [&] { return rows.transaction().statement_count(); };
    ASSERT_EQ(rows.count(), 10u);
    std::uint64_t before = statements();
    EXPECT_EQ(rows.at(5).id(), books[5]);
    EXPECT_GT(statements(), before) << "the first row of a batch loads it";
    before = statements();
    for (std::size_t i : {4u, 6u, 7u}) {
      if (Object row = rows.at(i)) {
        EXPECT_TRUE(row.to_one(rel("Book", "author")));
      }
    }
    EXPECT_FALSE(rows.at(6)) << "deleted since the last change set";
    EXPECT_EQ(statements(), before) << "rows 4 to 7 and their authors came with the batch";
    EXPECT_EQ(rows.at(8).id(), books[8]);
    EXPECT_GT(statements(), before);
    EXPECT_THROW(rows.at(10), std::out_of_range);
  });
}

TEST_F(ListMonitorTest, CommitsThatMissTheListReportNothing) {
  add_book(1, "A");
  auto monitor = ListMonitor::make(stack, short_books());
  MonitorRecorder recorder;
  monitor->add_observer(&recorder);
  add_book(40, "long");  // outside the predicate
  stack->perform_sync([&](Transaction& t) { t.create(entity("Author")); });
  drain_main_queue();
  EXPECT_TRUE(recorder.events.empty());
}

class Unregistering : public ListMonitorObserver {
 public:
  ListMonitorObserver* victim = nullptr;
  void list_will_change(ListMonitor& m) override { m.remove_observer(victim); }
};

TEST_F(ListMonitorTest, RemovedObserversHearNothingMore) {
  auto monitor = ListMonitor::make(stack, short_books());
  MonitorRecorder removed_before, removed_during;
  Unregistering remover;
  remover.victim = &removed_during;
  monitor->add_observer(&removed_before);
  monitor->add_observer(&remover);
  monitor->add_observer(&removed_during);
  add_book(1, "A");              // committed while still registered ...
  monitor->remove_observer(&removed_before);  // ... but removed before the main queue ran
  drain_main_queue();
  EXPECT_TRUE(removed_before.events.empty());
  EXPECT_TRUE(removed_during.events.empty()) << "removed from inside will-change";
}

TEST_F(ListMonitorTest, DestroyedMonitorStopsFollowingCommits) {
  MonitorRecorder recorder;
  {
    auto monitor = ListMonitor::make(stack, short_books());
    monitor->add_observer(&recorder);
    add_book(1, "A");
  }
  add_book(2, "B");
  drain_main_queue();
  EXPECT_TRUE(recorder.events.empty());
}

TEST_F(ListMonitorTest, NewClauseRefetches) {
  add_book(1, "A");
  const ObjectId long_book = add_book(40, "L");
  auto monitor = ListMonitor::make(stack, short_books());
  MonitorRecorder recorder;
  monitor->add_observer(&recorder);
  monitor->set_request(FetchRequest(entity("Book")).where(Key("pages") > 15).order_by("pages"));
  ASSERT_EQ(recorder.events.size(), 2u);
  EXPECT_EQ(recorder.events[0].kind, MonitorEvent::will_refetch);
  EXPECT_EQ(recorder.events[1].kind, MonitorEvent::did_refetch);
  EXPECT_EQ(monitor->objects(), std::vector<ObjectId>{long_book});
  recorder.events.clear();
  add_book(20, "M");  // the new clause is followed
  drain_main_queue();
  EXPECT_EQ(monitor->count(), 2u);
}

// A list read first rows first: the rest comes after the pause, once, for the last fetch only,
// and as a refetch when commits have changed the first rows meanwhile.
TEST_F(ListMonitorTest, FirstRowsAtOnceAndTheRestAfterThePause) {
  auto clock = std::make_shared<ManualClock>();
  ScopedClock use(clock);
  const std::chrono::milliseconds pause(150);
  for (int pages = 1; pages <= 8; ++pages) add_book(pages, "A");
  const FetchRequest all_short = short_books();
  const FetchRequest up_to_six = FetchRequest(entity("Book")).where(Key("pages") < 7).order_by("pages").order_by("title", false);

  struct Case {
    const char* name;
    std::function<void(ListMonitor&)> meanwhile;  // between the fetch and the end of the pause
    std::vector<MonitorEvent::Kind> heard;       // after the fetch's own refetch
    bool short_list = false;
  };
  const std::vector<Case> cases = {
      {"the rest appended", [](ListMonitor&) {}, {MonitorEvent::appended}},
      {"a later fetch replaces the earlier's rest",
       [&](ListMonitor& m) {
         clock->advance(pause);  // the first fetch's read is handed to the main queue ...
         m.set_request(up_to_six);  // ... and is outdated before it runs
         drain_main_queue();
         clock->advance(pause / 2);
         drain_main_queue();
       },
       {MonitorEvent::will_refetch, MonitorEvent::did_refetch, MonitorEvent::appended}},
      // Put after the first rows, the new book stands before rows of the rest.
      {"a commit changed the first rows", [&](ListMonitor&) { add_book(5, "Z"); },
       {MonitorEvent::will_change, MonitorEvent::inserted, MonitorEvent::did_change, MonitorEvent::will_refetch,
        MonitorEvent::did_refetch}},
      {"a list no longer than the first rows", [](ListMonitor&) {}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto monitor =
        ListMonitor::make(stack, FetchRequest(entity("Book")).where(Key("pages") < 0), c.short_list ? 20 : 2, pause);
    MonitorRecorder recorder;
    monitor->add_observer(&recorder);
    monitor->set_request(all_short);
    EXPECT_EQ(monitor->count(), c.short_list ? fresh(all_short).size() : 3u);
    EXPECT_EQ(monitor->complete(), c.short_list);
    EXPECT_EQ(ListMonitor::lists_with_rest_to_read(), c.short_list ? 0 : 1);
    recorder.events.clear();
    c.meanwhile(*monitor);
    drain_main_queue();
    clock->advance(pause);
    drain_main_queue();
    std::vector<MonitorEvent::Kind> heard;
    for (const MonitorEvent& e : recorder.events) heard.push_back(e.kind);
    EXPECT_EQ(heard, c.heard);
    if (!heard.empty() && heard.back() == MonitorEvent::appended) EXPECT_EQ(recorder.events.back().to, 3u);
    EXPECT_TRUE(monitor->complete());
    EXPECT_EQ(ListMonitor::lists_with_rest_to_read(), 0);
    EXPECT_EQ(monitor->objects(), fresh(monitor->request()));
    stack->perform_sync([&](Transaction& t) {
      for (const Object& o : t.fetch(FetchRequest(entity("Book")).where(Key("title") == "Z"))) t.delete_object(o);
    });
    drain_main_queue();
  }
}

TEST_F(ListMonitorTest, AMonitorGoneBeforeThePauseReadsNoRest) {
  auto clock = std::make_shared<ManualClock>();
  ScopedClock use(clock);
  for (int pages = 1; pages <= 5; ++pages) add_book(pages, "A");
  MonitorRecorder recorder;
  {
    auto monitor =
        ListMonitor::make(stack, FetchRequest(entity("Book")).where(Key("pages") < 0), 1, std::chrono::milliseconds(10));
    monitor->set_request(short_books());
    monitor->add_observer(&recorder);
    EXPECT_EQ(ListMonitor::lists_with_rest_to_read(), 1);
  }
  EXPECT_EQ(ListMonitor::lists_with_rest_to_read(), 0);
  clock->advance(std::chrono::seconds(1));
  drain_main_queue();
  EXPECT_TRUE(recorder.events.empty());
}

TEST_F(ListMonitorTest, WindowsAndOtherThreadsAreRefused) {
  EXPECT_THROW(ListMonitor::make(stack, short_books().limit(10)), StoreError);
  std::exception_ptr error;
  std::thread([&] {
    try {
      ListMonitor::make(stack, short_books());
    } catch (...) {
      error = std::current_exception();
    }
  }).join();
  EXPECT_TRUE(error);
}

class ObjectRecorder : public ObjectMonitorObserver {
 public:
  std::vector<std::string> events;
  PropertyMask last_keys;
  void object_did_update(ObjectMonitor&, const PropertyMask& keys) override {
    events.push_back("update");
    last_keys = keys;
  }
  void object_did_delete(ObjectMonitor&) override { events.push_back("delete"); }
};

TEST_F(ListMonitorTest, ObjectMonitorReportsUpdatesThenDeletionOnce) {
  const ObjectId book = add_book(1, "A");
  const ObjectId other = add_book(2, "B");
  auto monitor = ObjectMonitor::make(stack, book);
  ObjectRecorder recorder;
  monitor->add_observer(&recorder);
  edit(other, [&](Object& o) { o.set_int(attr("Book", "pages"), 5); });
  edit(book, [&](Object& o) { o.set_int(attr("Book", "pages"), 5); });
  drain_main_queue();
  ASSERT_EQ(recorder.events, std::vector<std::string>{"update"});
  const Property* pages = entity("Book").property("pages");
  const Property* title = entity("Book").property("title");
  EXPECT_TRUE(recorder.last_keys.test(pages->index));
  EXPECT_FALSE(recorder.last_keys.test(title->index));
  stack->perform_sync([&](Transaction& t) { t.delete_object(t.object(book)); });
  drain_main_queue();
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"update", "delete"}));
  EXPECT_TRUE(monitor->is_deleted());

  auto second = ObjectMonitor::make(stack, other);
  ObjectRecorder quiet;
  second->add_observer(&quiet);
  edit(other, [&](Object& o) { o.set_int(attr("Book", "pages"), 6); });
  second->remove_observer(&quiet);
  drain_main_queue();
  EXPECT_TRUE(quiet.events.empty());
}

TEST_F(ListMonitorTest, MainReadContextSeesTheLastCommit) {
  ReadContext reads(stack);
  const ObjectId book = add_book(7, "A");
  EXPECT_EQ(reads.read([&](Transaction& t) { return t.object(book).get_int(attr("Book", "pages")); }), 7);
  edit(book, [&](Object& o) { o.set_int(attr("Book", "pages"), 8); });
  EXPECT_EQ(reads.read([&](Transaction& t) { return t.object(book).get_int(attr("Book", "pages")); }), 8);
  std::exception_ptr error;
  std::thread([&] {
    try {
      reads.read([](Transaction&) { return 0; });
    } catch (...) {
      error = std::current_exception();
    }
  }).join();
  EXPECT_TRUE(error);
}

}  // namespace
}  // namespace nova::data::test
