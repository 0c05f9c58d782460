// A fetch writes first what it can see of the transaction's pending changes: those of every
// table and join table it reads, nothing else; new objects know their empty member sets.
#include "Platform/Data/StoreError.h"
#include "TestModel.h"

namespace nova::data::test {
namespace {

using PendingChangesTest = StoreFixture;

TEST_F(PendingChangesTest, FetchesSeeWhatIsPendingInEveryTableTheyRead) {
  stack->perform_sync([&](Transaction& t) {
    Object ann = t.create(entity("Author"));
    ann.set_string(attr("Author", "name"), "Ann");
    Object book = t.create(entity("Book"));
    book.set_string(attr("Book", "title"), "Tides");
    book.set_to_one(rel("Book", "author"), ann);
    Object shelf = t.create(entity("Shelf"));
    shelf.set_string(attr("Shelf", "label"), "top");
    book.add(rel("Book", "shelves"), shelf);
    Object profile = t.create(entity("Profile"));
    profile.set_string(attr("Profile", "bio"), "sailor");
    profile.set_to_one(rel("Profile", "author"), ann);

    // Through a to-one key path (the author's table), a to-many count and any() (the join
    // table and the books' table), and the keyless side of a one-to-one (the profiles' table).
    EXPECT_EQ(t.count(FetchRequest(entity("Book")).where(Key("author.name") == "Ann")), 1u);
    EXPECT_EQ(t.count(FetchRequest(entity("Shelf")).where(Key("books").count() == 1)), 1u);
    EXPECT_EQ(t.count(FetchRequest(entity("Author")).where(Key("books").any(Key("title") == "Tides"))), 1u);
    EXPECT_EQ(t.count(FetchRequest(entity("Author")).where(Key("profile.bio") == "sailor")), 1u);

    // A later change of one table, seen by the next fetch that reads it.
    ann.set_string(attr("Author", "name"), "Anne");
    EXPECT_EQ(t.count(FetchRequest(entity("Book")).where(Key("author.name") == "Anne")), 1u);
    // A pending deletion takes its join rows with it.
    t.delete_object(book);
    EXPECT_EQ(t.count(FetchRequest(entity("Shelf")).where(Key("books").count() == 0)), 1u);
    EXPECT_TRUE(t.object(shelf.id()).to_many(rel("Shelf", "books")).empty());
  });
  stack->perform_read([&](Transaction& t) {
    EXPECT_EQ(t.count(FetchRequest(entity("Book"))), 0u);
    EXPECT_EQ(t.count(FetchRequest(entity("Author")).where(Key("name") == "Anne")), 1u);
  });
}

// New rows are written many to a statement: runs of one entity broken by another entity of the
// same table, by a row deleted before it was written and by a fetch in between, longer than one
// statement takes; rows changed after they were written get the change.
TEST_F(PendingChangesTest, ManyNewRowsAreWrittenEachWithItsOwnValues) {
  constexpr int authors = 1100;
  // Authors 41 to 1069 come one after another: more than the longest statement takes.
  auto has_book = [](int i) { return i >= 1070 && i % 7 == 3; };
  stack->perform_sync([&](Transaction& t) {
    for (int i = 0; i < authors; ++i) {
      if (i == 40) EXPECT_EQ(t.count(FetchRequest(entity("Author"))), 40u);
      Object a = t.create(entity("Author"));
      a.set_string(attr("Author", "name"), "author " + std::to_string(i));
      a.set_int(attr("Author", "age"), i);
      if (has_book(i)) {
        Object b = t.create(entity(i % 2 ? "EBook" : "Book"));
        b.set_string(attr("Book", "title"), "book " + std::to_string(i));
        b.set_to_one(rel("Book", "author"), a);
      }
      if (i == 20 || i == 1090) t.delete_object(t.create(entity("Author")));
    }
    for (Object& a : t.fetch(FetchRequest(entity("Author")).where(Key("age") < 10))) a.set_string(attr("Author", "note"), "early");
  });
  stack->perform_read([&](Transaction& t) {
    const auto all = t.fetch(FetchRequest(entity("Author")).order_by("age"));
    ASSERT_EQ(all.size(), static_cast<size_t>(authors));
    for (int i = 0; i < authors; ++i) {
      const Object& a = all[static_cast<size_t>(i)];
      ASSERT_EQ(a.get_string(attr("Author", "name")), "author " + std::to_string(i));
      ASSERT_EQ(a.get_string(attr("Author", "note")), i < 10 ? std::optional<std::string>("early") : std::nullopt) << i;
      const auto books = a.to_many(rel("Author", "books"));
      ASSERT_EQ(books.size(), has_book(i) ? 1u : 0u) << i;
      if (!books.empty()) {
        EXPECT_EQ(books.begin()->entity().name(), i % 2 ? "EBook" : "Book");
        EXPECT_EQ(books.begin()->get_string(attr("Book", "title")), "book " + std::to_string(i));
      }
    }
  });
}

// A unique value twice among rows written in one statement fails the transaction; none of it is kept.
TEST_F(PendingChangesTest, AConflictAmongManyNewRowsFailsTheTransactionAndKeepsNone) {
  const Value uid = new_uuid();
  EXPECT_THROW(stack->perform_sync([&](Transaction& t) {
                 for (int i = 0; i < 100; ++i) {
                   Object a = t.create(entity("Author"));
                   if (i == 40 || i == 60) a.set_value(attr("Base", "uid"), uid);
                 }
               }),
               StoreError);
  stack->perform_read([&](Transaction& t) { EXPECT_EQ(t.count(FetchRequest(entity("Author"))), 0u); });
}

TEST_F(PendingChangesTest, ANewObjectsMemberSetsAreKnownWithoutReadingTheFile) {
  stack->perform_sync([&](Transaction& t) {
    Object ann = t.create(entity("Author"));
    Object shelf = t.create(entity("Shelf"));
    const auto before = t.statement_count();
    EXPECT_TRUE(ann.to_many(rel("Author", "books")).empty());
    EXPECT_EQ(shelf.count(rel("Shelf", "books")), 0u);
    EXPECT_FALSE(ann.to_one(rel("Author", "profile")));
    EXPECT_EQ(t.statement_count(), before);

    // Links made from the other side show up in them.
    Object book = t.create(entity("Book"));
    book.set_to_one(rel("Book", "author"), ann);
    book.add(rel("Book", "shelves"), shelf);
    Object profile = t.create(entity("Profile"));
    profile.set_to_one(rel("Profile", "author"), ann);
    EXPECT_EQ(ann.to_many(rel("Author", "books")), std::vector<Object>{book});
    EXPECT_EQ(shelf.to_many(rel("Shelf", "books")), std::vector<Object>{book});
    EXPECT_EQ(ann.to_one(rel("Author", "profile")), profile);

    // The same when the other side is the first to touch a new object's sets.
    Object bea = t.create(entity("Author"));
    Object second = t.create(entity("Book"));
    second.set_to_one(rel("Book", "author"), bea);
    const auto later = t.statement_count();
    EXPECT_EQ(bea.to_many(rel("Author", "books")), std::vector<Object>{second});
    EXPECT_EQ(t.statement_count(), later);
  });
}

// Links added and removed several times before anything is written: the last change of each
// link is the one the file gets, for links stored before and for new ones.
TEST_F(PendingChangesTest, ALinkChangedSeveralTimesIsWrittenAsItsLastChange) {
  const Relationship& shelves = rel("Book", "shelves");
  ObjectId book_id;
  std::vector<ObjectId> shelf_ids;
  stack->perform_sync([&](Transaction& t) {
    Object book = t.create(entity("Book"));
    for (int i = 0; i < 4; ++i) shelf_ids.push_back(t.create(entity("Shelf")).id());
    book.add(shelves, t.object(shelf_ids[1]));
    book.add(shelves, t.object(shelf_ids[2]));
    book_id = book.id();
  });
  stack->perform_sync([&](Transaction& t) {
    Object book = t.object(book_id);
    auto shelf = [&](int i) { return t.object(shelf_ids[static_cast<size_t>(i)]); };
    book.add(shelves, shelf(0));     // new: added, then removed
    book.remove(shelves, shelf(0));
    book.remove(shelves, shelf(1));  // stored: removed, then added back
    book.add(shelves, shelf(1));
    book.remove(shelves, shelf(2));  // stored: removed, added, removed
    book.add(shelves, shelf(2));
    book.remove(shelves, shelf(2));
    book.add(shelves, shelf(3));     // new: added, removed, added
    book.remove(shelves, shelf(3));
    book.add(shelves, shelf(3));
  });
  stack->perform_read([&](Transaction& t) {
    std::vector<ObjectId> linked;
    for (const Object& shelf : t.object(book_id).to_many(shelves)) linked.push_back(shelf.id());
    EXPECT_EQ(linked, (std::vector<ObjectId>{shelf_ids[1], shelf_ids[3]}));
  });
}

}  // namespace
}  // namespace nova::data::test
