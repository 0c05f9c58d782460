/*
 * Checks how objects behave within a transaction and what remains of them afterwards. Values are
 * set and read through attribute and relationship descriptions from the shared model, and fetches
 * are expected to see pending changes. Where the file matters, a test commits, keeps only ids or
 * the rows themselves, and reads back in a new transaction, sometimes after reopening the store.
 * Relationship tests change one side and look at the other.
 */
#include "Platform/Data/StoreError.h"
#include "TestModel.h"

#include <algorithm>

namespace nova::data::test {
namespace {

using ObjectsTest = StoreFixture;

// Sorts the result because the fetches compared here ask for no order. A null shows as "-", so a
// missing name is visible in the comparison instead of being skipped.
std::vector<std::string> names(const std::vector<Object>& objects, const Attribute& a) {
  std::vector<std::string> out;
  for (const Object& o : objects) out.push_back(o.get_string(a).value_or("-"));
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(ObjectsTest, NewObjectsStartWithZeroIntegersAndRunTheirInsertHooks) {
  stack->perform_sync([&](Transaction& t) {
    Object a = t.create(entity("Author"));
    EXPECT_TRUE(a.is_inserted());
    // Numbers and booleans start at zero or false, while text and dates start as null. The uid and
    // created values are there only because the insert hook on Base has already run inside create.
    EXPECT_EQ(a.value(attr("Author", "age")), Value(std::int64_t{0}));
    EXPECT_EQ(a.get_bool(attr("Author", "active")), false);
    EXPECT_EQ(a.value(attr("Author", "rating")), Value(0.0));
    EXPECT_TRUE(is_null(a.value(attr("Author", "name"))));
    EXPECT_EQ(a.get_uuid(attr("Author", "uid")).size(), 36u);
    EXPECT_TRUE(a.get_date(attr("Author", "created")));
    Object b = t.create(entity("EBook"));
    EXPECT_EQ(b.get_decimal(attr("Book", "isbn")), 0u);
    EXPECT_TRUE(is_null(b.value(attr("Book", "published"))));
  });
}

TEST_F(ObjectsTest, ValuesOutsideTheAttributesTypeOrRangeAreRefused) {
  stack->perform_sync([&](Transaction& t) {
    Object a = t.create(entity("Author"));
    // Each write is wrapped in a function so that the loop can run it inside its own try block.
    // All share one transaction, so a refused write must also leave that transaction usable for
    // the next case.
    struct Case {
      const char* what;
      std::function<void()> write;
    } cases[] = {
        {"int16 too large", [&] { a.set_int(attr("Author", "age"), 40000); }},
        {"int16 too small", [&] { a.set_int(attr("Author", "age"), -40000); }},
        {"text for an integer", [&] { a.set_value(attr("Author", "age"), std::string("7")); }},
        {"bool of 2", [&] { a.set_value(attr("Author", "active"), std::int64_t{2}); }},
        {"bool of 2 as a number", [&] { a.set_int(attr("Author", "active"), 2); }},
        {"number of another entity", [&] { a.set_int(attr("Book", "pages"), 1); }},
        {"bad UUID text", [&] { a.set_uuid(attr("Author", "uid"), "not-a-uuid"); }},
        {"attribute of another entity", [&] { a.set_string(attr("Book", "title"), "x"); }},
        {"sub-entity attribute on its parent", [&] { t.create(entity("Book")).set_string(attr("EBook", "url"), "x"); }},
        {"abstract entity", [&] { t.create(entity("Base")); }},
        {"wrong relationship target", [&] { t.create(entity("Book")).set_to_one(rel("Book", "author"), t.create(entity("Shelf"))); }},
    };
    for (auto& c : cases) {
      try {
        c.write();
        ADD_FAILURE() << c.what << " was accepted";
      } catch (const StoreError& e) {
        EXPECT_EQ(e.code(), StoreErrorCode::invalid_value) << c.what;
      }
    }
    // The lowest value of 16 bits is still accepted; the highest is 32767, which is why 40000 and
    // -40000 are refused above.
    a.set_int(attr("Author", "age"), -32768);
    EXPECT_EQ(a.get_int(attr("Author", "age")), -32768);
  });
}

TEST_F(ObjectsTest, ValuesOfEveryTypeSurviveTheFile) {
  const Date when = date_from_stored(1'700'000'000'123'456);
  // Holds a zero byte, at which handling the data as a C string would cut it off.
  const Bytes cover{0, 1, 2, 255};
  ObjectId id;
  std::string uid;
  stack->perform_sync([&](Transaction& t) {
    Object b = t.create(entity("AudioBook"));
    // Quotes, the LIKE wildcards and a four-byte UTF-8 character would show up any building of SQL
    // from raw text and any damage to the encoding.
    b.set_string(attr("Book", "title"), "Tí'tle \"q\" % _ \xF0\x9F\x93\x96");
    b.set_int(attr("Book", "pages"), 2'000'000'000);
    // This value is above the largest signed 64-bit integer, and SQLite's integers are signed, so
    // it survives only if the store converts it both ways without loss.
    b.set_decimal(attr("Book", "isbn"), 0xFFFF'FFFF'FFFF'FFFEULL);
    b.set_date(attr("Book", "published"), when);
    b.set_data(attr("Book", "cover"), cover);
    // Too large for 32 bits, unlike the page count above, which just fits.
    b.set_int(attr("AudioBook", "minutes"), 9'000'000'000LL);
    id = b.id();
    uid = b.get_uuid(attr("Book", "uid"));
  });
  // Closing the store drops the loaded objects, so everything compared below has to come from the
  // file.
  stack.reset();
  stack = open_stack();
  stack->perform_read([&](Transaction& t) {
    Object b = t.object(id);
    ASSERT_TRUE(b);
    // The id alone brings back the exact entity, not merely its parent Book.
    EXPECT_EQ(b.entity().name(), "AudioBook");
    EXPECT_EQ(b.get_string(attr("Book", "title")), "Tí'tle \"q\" % _ \xF0\x9F\x93\x96");
    EXPECT_EQ(b.get_int(attr("Book", "pages")), 2'000'000'000);
    EXPECT_EQ(b.get_decimal(attr("Book", "isbn")), 0xFFFF'FFFF'FFFF'FFFEULL);
    EXPECT_EQ(b.get_date(attr("Book", "published")), when);
    EXPECT_EQ(b.get_data(attr("Book", "cover")), cover);
    EXPECT_EQ(b.get_int(attr("AudioBook", "minutes")), 9'000'000'000LL);
    EXPECT_EQ(b.get_uuid(attr("Book", "uid")), uid);
  });
}

// Rows of one entity written one after another, each cell a number, a repeated number, null or
// text where the row before held something else: each row keeps its own cells.
TEST_F(ObjectsTest, RowsWrittenInARowKeepTheirOwnCells) {
  struct Row {
    std::optional<std::int64_t> pages;
    std::optional<std::string> title;
  };
  // The order matters: a value is followed by the same value, by null and by a different one, and
  // null by null. SQLite keeps a statement's bound values until they are bound again, so a cell
  // wrongly skipped as unchanged would take over the content of the row before.
  const std::vector<Row> rows = {{7, "a"}, {7, std::nullopt}, {std::nullopt, "c"}, {std::nullopt, std::nullopt},
                                 {8, "e"}, {0, "f"}, {0, std::nullopt}, {7, "h"}};
  std::vector<ObjectId> ids;
  // In the second pass the count after each row forces that row to be written, because a count
  // must see pending inserts.
  for (int flushes : {0, 1}) {
    stack->perform_sync([&](Transaction& t) {
      for (const Row& row : rows) {
        Object b = t.create(entity("Book"));
        if (row.pages) b.set_int(attr("Book", "pages"), *row.pages);
        // A new book starts with 0 pages, so null has to be set explicitly to be told apart from
        // the rows that really hold 0.
        if (!row.pages) b.set_null(attr("Book", "pages"));
        b.set_string(attr("Book", "title"), row.title);
        ids.push_back(b.id());
        // Written one by one, or all at the commit.
        if (flushes) t.count(FetchRequest(entity("Book")));
      }
    });
  }
  stack->perform_read([&](Transaction& t) {
    for (size_t i = 0; i < ids.size(); ++i) {
      // Both passes add to the same list, giving 16 ids for 8 rows. Index 9, for example, is row 1
      // of the second pass.
      const Row& row = rows[i % rows.size()];
      Object b = t.object(ids[i]);
      EXPECT_EQ(b.value(attr("Book", "pages")), row.pages ? Value(*row.pages) : Value{}) << i;
      EXPECT_EQ(b.get_string(attr("Book", "title")), row.title) << i;
    }
  });
}

// An object remembered under a key is handed out again for the rest of the transaction, unless
// it was deleted since or made in a savepoint that was rolled back; the next transaction starts
// with nothing remembered.
TEST_F(ObjectsTest, RememberedObjectsLastTheirTransactionWhileTheyLive) {
  stack->perform_sync([&](Transaction& t) {
    EXPECT_FALSE(t.remembered("Shelf top"));
    const Object top = t.create(entity("Shelf"));
    t.remember("Shelf top", top);
    EXPECT_EQ(t.remembered("Shelf top"), top);
    EXPECT_FALSE(t.remembered("Shelf low"));

    // The savepoint catches the exception and returns it, so the outer transaction continues. The
    // shelf made inside is undone and its key must go with it, while the one remembered before
    // stays.
    const auto failed = t.savepoint([&] {
      t.remember("Shelf low", t.create(entity("Shelf")));
      throw std::runtime_error("undone");
    });
    ASSERT_TRUE(failed);
    EXPECT_FALSE(t.remembered("Shelf low"));
    EXPECT_EQ(t.remembered("Shelf top"), top);

    t.delete_object(top);
    EXPECT_FALSE(t.remembered("Shelf top"));
    // This shelf is still alive when the transaction ends, so its absence in the next one can only
    // come from the end of the transaction.
    t.remember("Shelf mid", t.create(entity("Shelf")));
  });
  stack->perform_sync([&](Transaction& t) { EXPECT_FALSE(t.remembered("Shelf mid")); });
}

TEST_F(ObjectsTest, EachObjectExistsOncePerTransaction) {
  stack->perform_sync([&](Transaction& t) { t.create(entity("Author")).set_string(attr("Author", "name"), "Ann"); });
  stack->perform_sync([&](Transaction& t) {
    Object first = t.fetch_one(FetchRequest(entity("Author")));
    first.set_int(attr("Author", "age"), 30);
    // A different query finds the same row, but it must return the object already in use. A second
    // copy would lack the age set a moment ago, which has not been committed.
    Object again = t.fetch(FetchRequest(entity("Author")).where(Key("name") == "Ann")).at(0);
    EXPECT_EQ(first, again);
    EXPECT_EQ(again.get_int(attr("Author", "age")), 30);
    EXPECT_EQ(t.object(first.id()), first);
  });
}

TEST_F(ObjectsTest, FetchesSeeTheTransactionsOwnInsertsEditsAndDeletions) {
  stack->perform_sync([&](Transaction& t) {
    for (const char* n : {"old1", "old2"}) t.create(entity("Author")).set_string(attr("Author", "name"), n);
  });
  stack->perform_sync([&](Transaction& t) {
    Object fresh = t.create(entity("Author"));
    fresh.set_string(attr("Author", "name"), "fresh");
    fresh.set_int(attr("Author", "age"), 9);
    Object old1 = t.fetch_one(FetchRequest(entity("Author")).where(Key("name") == "old1"));
    // The committed row still has age 0, so the search for 9 finds it only if this edit is taken
    // into account.
    old1.set_int(attr("Author", "age"), 9);
    t.delete_object(t.fetch_one(FetchRequest(entity("Author")).where(Key("name") == "old2")));

    auto nines = t.fetch(FetchRequest(entity("Author")).where(Key("age") == 9));
    EXPECT_EQ(names(nines, attr("Author", "name")), (std::vector<std::string>{"fresh", "old1"}));
    // Two were committed and one added, and one of the old ones is deleted: 2 + 1 - 1 = 2.
    EXPECT_EQ(t.count(FetchRequest(entity("Author"))), 2u);
    EXPECT_EQ(t.fetch(FetchRequest(entity("Author")).where(Key("name") == "old2")).size(), 0u);
  });
}

TEST_F(ObjectsTest, SubEntityRowsComeWithTheirParentsFetchButNotTheOtherWayRound) {
  stack->perform_sync([&](Transaction& t) {
    t.create(entity("Book")).set_string(attr("Book", "title"), "paper");
    t.create(entity("EBook")).set_string(attr("Book", "title"), "e");
    t.create(entity("AudioBook")).set_string(attr("Book", "title"), "audio");
  });
  stack->perform_read([&](Transaction& t) {
    const Attribute& title = attr("Book", "title");
    // Sub-entities are included unless the request says otherwise; the fetch of EBook below shows
    // that a parent's rows never appear in it.
    EXPECT_EQ(names(t.fetch(FetchRequest(entity("Book"))), title), (std::vector<std::string>{"audio", "e", "paper"}));
    EXPECT_EQ(names(t.fetch(FetchRequest(entity("EBook"))), title), (std::vector<std::string>{"e"}));
    EXPECT_EQ(names(t.fetch(FetchRequest(entity("Book")).include_subentities(false)), title),
              (std::vector<std::string>{"paper"}));
    EXPECT_EQ(t.count(FetchRequest(entity("AudioBook"))), 1u);
    for (Object b : t.fetch(FetchRequest(entity("Book")))) {
      // Ties the entity to the row: only the object titled "e" may be an EBook, while all three
      // count as books.
      EXPECT_EQ(b.is_kind_of("EBook"), b.get_string(title) == "e");
      EXPECT_TRUE(b.is_kind_of("Book"));
    }
  });
}

TEST_F(ObjectsTest, BothSidesOfEveryRelationshipStayInStep) {
  stack->perform_sync([&](Transaction& t) {
    const Relationship& books = rel("Author", "books");
    const Relationship& author = rel("Book", "author");
    Object ann = t.create(entity("Author"));
    Object bob = t.create(entity("Author"));
    Object book = t.create(entity("EBook"));

    // To-one side set: the to-many of the old and the new owner follow.
    book.set_to_one(author, ann);
    EXPECT_EQ(ann.to_many(books), std::vector<Object>{book});
    // Ann's side is never touched, yet the book must leave her list, since a to-one can name only
    // one owner.
    book.set_to_one(author, bob);
    EXPECT_TRUE(ann.to_many(books).empty());
    EXPECT_EQ(bob.to_many(books), std::vector<Object>{book});
    // To-many side changed: the to-one follows.
    ann.add(books, book);
    EXPECT_EQ(book.to_one(author), ann);
    EXPECT_EQ(bob.count(books), 0u);
    // Removing only unlinks. The book stays alive without an author, although deleting Ann would
    // delete her books.
    ann.remove(books, book);
    EXPECT_FALSE(book.to_one(author));

    // Many-to-many.
    const Relationship& shelves = rel("Book", "shelves");
    const Relationship& shelf_books = rel("Shelf", "books");
    Object s1 = t.create(entity("Shelf"));
    Object s2 = t.create(entity("Shelf"));
    // One link is made from the book and the other from the shelf; both must end up in the same
    // list.
    book.add(shelves, s1);
    s2.add(shelf_books, book);
    EXPECT_EQ(book.to_many(shelves), (std::vector<Object>{s1, s2}));
    EXPECT_EQ(s1.to_many(shelf_books), std::vector<Object>{book});
    s1.remove(shelf_books, book);
    EXPECT_EQ(book.to_many(shelves), std::vector<Object>{s2});

    // One-to-one: a profile given to another author leaves the first one.
    const Relationship& profile = rel("Author", "profile");
    const Relationship& profile_author = rel("Profile", "author");
    Object p = t.create(entity("Profile"));
    ann.set_to_one(profile, p);
    EXPECT_EQ(p.to_one(profile_author), ann);
    // Set from the profile's side, this has to empty Ann's end as well as fill Bob's.
    p.set_to_one(profile_author, bob);
    EXPECT_FALSE(ann.to_one(profile));
    EXPECT_EQ(bob.to_one(profile), p);
    Object q = t.create(entity("Profile"));
    // Giving Bob a new profile pushes out the old one, which loses its author but is not deleted
    // by the cascade rule.
    bob.set_to_one(profile, q);
    EXPECT_FALSE(p.to_one(profile_author));
    EXPECT_EQ(q.to_one(profile_author), bob);

    // Self many-to-many with an inverse.
    ann.add(rel("Author", "friends"), bob);
    // The two relationships are opposite ends of one link, so adding Bob to Ann's friends puts Ann
    // in his friend_of.
    EXPECT_EQ(bob.to_many(rel("Author", "friend_of")), std::vector<Object>{ann});
  });
}

TEST_F(ObjectsTest, RelationshipsReadFromTheFileAgreeWithChangesMadeAfterwards) {
  ObjectId ann_id, book_id;
  stack->perform_sync([&](Transaction& t) {
    Object ann = t.create(entity("Author"));
    // Ann gets three books in the file. The fourth book, made below, has no author yet and stands
    // on one shelf.
    for (int i = 0; i < 3; ++i) t.create(entity("Book")).set_to_one(rel("Book", "author"), ann);
    Object shelf = t.create(entity("Shelf"));
    Object book = t.create(entity("Book"));
    book.add(rel("Book", "shelves"), shelf);
    ann_id = ann.id();
    book_id = book.id();
  });
  stack->perform_sync([&](Transaction& t) {
    Object ann = t.object(ann_id);
    Object book = t.object(book_id);
    EXPECT_EQ(ann.count(rel("Author", "books")), 3u);  // counted in the file
    book.set_to_one(rel("Book", "author"), ann);      // the set is not loaded yet
    // Loading the list now must join the three rows from the file with the link that is still
    // pending, counting that link once: 3 + 1 = 4.
    EXPECT_EQ(ann.to_many(rel("Author", "books")).size(), 4u);
    // One shelf comes from the file and one is new. Adding the first again on the next line must
    // change nothing, so the count is 2 and not 3.
    book.add(rel("Book", "shelves"), t.create(entity("Shelf")));
    book.add(rel("Book", "shelves"), book.to_many(rel("Book", "shelves")).at(0));  // already there
    EXPECT_EQ(book.count(rel("Book", "shelves")), 2u);
  });
  stack->perform_read([&](Transaction& t) {
    // A new transaction has no pending changes to merge, so these counts show that the links were
    // written just once.
    EXPECT_EQ(t.object(ann_id).count(rel("Author", "books")), 4u);
    EXPECT_EQ(t.object(book_id).count(rel("Book", "shelves")), 2u);
  });
}

}  // namespace
}  // namespace nova::data::test
