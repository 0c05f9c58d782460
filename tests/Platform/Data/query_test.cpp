/*
 * Runs fetches against a small library of authors, books, shelves and one profile and compares
 * what comes back with results worked out by hand. The fixture stores the same rows ahead of each
 * test, so the expected lists follow from the tables in SetUp, and a changed row there can alter
 * several tests. Table-driven tests pass a predicate through found(), which fetches, sorts the
 * names and checks that count() agrees. Other tests look at order, windows, prefetching, sort keys
 * and requests used more than once. Tests that write do so inside perform_sync, and some of them
 * query their own pending rows before the block ends.
 */
#include "Platform/Data/MonitorKeys.h"
#include "Platform/Data/StoreError.h"
#include "TestModel.h"

#include <algorithm>
#include <functional>

namespace nova::data::test {
namespace {

// This is 2^63 + 5, past the largest signed 64-bit integer. Read as signed it would be negative
// and sort below 7, so the decimal cases fail if the sign bit is ever honoured.
constexpr std::uint64_t big = 0x8000'0000'0000'0005ULL;
// The largest unsigned 64-bit value, 2^64 - 1. Read as signed it would be -1.
constexpr std::uint64_t top = 0xFFFF'FFFF'FFFF'FFFFULL;

// Holds the shared data. Names, ages and links are chosen so that near misses exist: "José" and
// "jose" differ by case and accent, Ann and ÉMILE share age 30, and B4 has neither author nor
// shelf.
class QueryTest : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    stack->perform_sync([&](Transaction& t) {
      struct A {
        const char* name;
        int age;
        double rating;
        bool active;
        // Null means the author gets no note at all, which is how ÉMILE becomes the row for the
        // nil cases.
        const char* note;
      } authors[] = {
          {"Ann", 30, 4.5, true, "O'Brien \"q\""},
          {"José", 41, 0, false, "100% sure"},
          {"jose", 25, 0, false, "a_b"},
          {"ÉMILE", 30, 0, false, nullptr},
          {"Zoë", 0, 0, false, "ünïcode"},
      };
      for (const A& a : authors) {
        Object o = t.create(entity("Author"));
        o.set_string(attr("Author", "name"), a.name);
        o.set_int(attr("Author", "age"), a.age);
        o.set_double(attr("Author", "rating"), a.rating);
        o.set_bool(attr("Author", "active"), a.active);
        if (a.note) o.set_string(attr("Author", "note"), a.note);
      }
      // Looks an author up by a fetch in the same transaction that created it, so the setup itself
      // relies on pending rows being found. The match is exact: "José" does not return "jose".
      auto author = [&](const char* name) { return t.fetch_one(FetchRequest(entity("Author")).where(Key("name") == name)); };
      Object profile = t.create(entity("Profile"));
      profile.set_string(attr("Profile", "bio"), "writer");
      // Ann is the only author with a profile, so a key path through "profile" can select nobody
      // else. The link is set from the author's side here.
      author("Ann").set_to_one(rel("Author", "profile"), profile);
      Object s1 = t.create(entity("Shelf"));
      s1.set_string(attr("Shelf", "label"), "S1");
      Object s2 = t.create(entity("Shelf"));
      s2.set_string(attr("Shelf", "label"), "S2");
      // The id is kept rather than the object, because tests use it later in transactions of their
      // own.
      shelf1 = s1.id();
      struct B {
        const char* title;
        const char* author;
        int pages;
        std::uint64_t isbn;
        std::vector<Object> shelves;
      } books[] = {
          {"B1", "Ann", 100, big, {s1}},
          {"B2", "Ann", 300, 7, {}},
          {"B3", "José", 50, top, {s1, s2}},
          {"B4", nullptr, 10, 0, {}},
      };
      // Books come last because their rows refer to authors and shelves that must already exist.
      for (const B& b : books) {
        // B2 is stored as the sub-entity EBook. A fetch of "Book" must still return it, while a
        // fetch of "EBook" returns B2 alone.
        Object o = t.create(entity(std::string(b.title) == "B2" ? "EBook" : "Book"));
        o.set_string(attr("Book", "title"), b.title);
        // B4 skips this, leaving a missing link that tests of nil, key paths and ordering depend
        // on.
        if (b.author) o.set_to_one(rel("Book", "author"), author(b.author));
        o.set_int(attr("Book", "pages"), b.pages);
        o.set_decimal(attr("Book", "isbn"), b.isbn);
        for (const Object& s : b.shelves) o.add(rel("Book", "shelves"), s);
      }
    });
  }

  // Fetches and returns the sorted names, so callers can ignore fetch order. The sort compares
  // UTF-8 bytes: capitals precede small letters and "É" follows both, so an expected list reads
  // "José", "Zoë", "jose", "ÉMILE". Entities other than Author are read through the book title,
  // and the key must be set on each result because the optional is dereferenced unchecked.
  std::vector<std::string> found(Transaction& t, const char* entity_name, const Predicate& p) {
    const Attribute& key = std::string(entity_name) == "Author" ? attr("Author", "name") : attr("Book", "title");
    std::vector<std::string> out;
    for (const Object& o : t.fetch(FetchRequest(entity(entity_name)).where(p))) out.push_back(*o.get_string(key));
    std::sort(out.begin(), out.end());
    // Counting takes the same predicate without building the list, so the two ways of running a
    // request are held to one answer in each case that passes through here.
    EXPECT_EQ(t.count(FetchRequest(entity(entity_name)).where(p)), out.size());
    return out;
  }

  ObjectId shelf1;
};

using Names = std::vector<std::string>;

// Nil counts as a value that differs from others: "!=" keeps rows whose attribute or link is
// missing. For "author.age != 30", B1 and B2 drop out through Ann, B3 stays because José is 41,
// and B4 stays because it has no author. Folding is limited to what is asked for: containing "e"
// with diacritics folded finds José, Zoë and jose, but not ÉMILE, whose E is a capital.
TEST_F(QueryTest, PredicatesSelectTheRightObjects) {
  stack->perform_read([&](Transaction& t) {
    const Object ann = t.fetch_one(FetchRequest(entity("Author")).where(Key("name") == "Ann"));
    struct Case {
      const char* what;
      const char* entity;
      Predicate predicate;
      Names expected;
    } cases[] = {
        {"==", "Author", Key("age") == 30, {"Ann", "ÉMILE"}},
        {"!=", "Author", Key("age") != 30, {"José", "Zoë", "jose"}},
        {"<", "Author", Key("age") < 30, {"Zoë", "jose"}},
        {"<=", "Author", Key("age") <= 30, {"Ann", "Zoë", "jose", "ÉMILE"}},
        {">", "Author", Key("age") > 30, {"José"}},
        {">=", "Author", Key("age") >= 41, {"José"}},
        {"double", "Author", Key("rating") > 4.0, {"Ann"}},
        {"Bool", "Author", Key("active") == true, {"Ann"}},
        {"IN", "Author", Key("name").in({"Ann", "jose", "nobody"}), {"Ann", "jose"}},
        {"IN nothing", "Author", Key("name").in({}), {}},
        {"BEGINSWITH", "Author", Key("name").begins_with("Jo"), {"José"}},
        {"BEGINSWITH[c]", "Author", Key("name").begins_with("jO", fold_case), {"José", "jose"}},
        {"CONTAINS is exact", "Author", Key("name").contains("OS"), {}},
        {"CONTAINS[cd]", "Author", Key("name").contains("OS", fold_case_diacritics), {"José", "jose"}},
        {"CONTAINS[d]", "Author", Key("name").contains("e", fold_diacritics), {"José", "Zoë", "jose"}},
        {"==[cd]", "Author", Key("name").equals("emile", fold_case_diacritics), {"ÉMILE"}},
        {"% is literal", "Author", Key("note").contains("%"), {"José"}},
        {"_ is literal", "Author", Key("note").contains("_"), {"jose"}},
        {"quote", "Author", Key("note").contains("'"), {"Ann"}},
        {"double quote", "Author", Key("note").contains("\""), {"Ann"}},
        {"non-ASCII", "Author", Key("note") == "ünïcode", {"Zoë"}},
        {"nil", "Author", Key("note").is_null(), {"ÉMILE"}},
        {"!= counts nil as different", "Author", Key("note") != "a_b", {"Ann", "José", "Zoë", "ÉMILE"}},
        {"NOT is the complement", "Author", !(Key("note") == "a_b"), {"Ann", "José", "Zoë", "ÉMILE"}},
        {"AND", "Author", Key("age") == 30 && Key("active") == true, {"Ann"}},
        {"OR", "Author", Key("age") == 41 || Key("name") == "Zoë", {"José", "Zoë"}},
        {"one-to-one key path", "Author", Key("profile.bio") == "writer", {"Ann"}},
        {"ANY", "Author", Key("books").any(Key("pages") > 200), {"Ann"}},
        {"NOT ANY", "Author", !Key("books").any(Key("pages") > 200), {"José", "Zoë", "jose", "ÉMILE"}},
        {"nested ANY", "Author", Key("books").any(Key("shelves").any(Key("label") == "S2")), {"José"}},
        {"@count ==", "Author", Key("books").count() == 0, {"Zoë", "jose", "ÉMILE"}},
        {"@count >=", "Author", Key("books").count() >= 2, {"Ann"}},
        {"to-one key path", "Book", Key("author.name") == "Ann", {"B1", "B2"}},
        {"two steps", "Book", Key("author.profile.bio") == "writer", {"B1", "B2"}},
        {"nil relationship", "Book", Key("author") == nullptr, {"B4"}},
        {"!= through a missing link", "Book", Key("author.age") != 30, {"B3", "B4"}},
        {"object", "Book", Key("author") == ann, {"B1", "B2"}},
        {"object IN", "Book", Key("author").in({ann, nullptr}), {"B1", "B2", "B4"}},
        {"includes", "Book", Key("shelves").includes(shelf1), {"B1", "B3"}},
        {"decimal above 2^63", "Book", Key("isbn") > std::uint64_t{0x8000'0000'0000'0000ULL}, {"B1", "B3"}},
        {"decimal below", "Book", Key("isbn") < std::uint64_t{8}, {"B2", "B4"}},
        {"decimal equality", "Book", Key("isbn") == top, {"B3"}},
        {"sub-entity kind", "EBook", Key("pages") > 0, {"B2"}},
        {"constant", "Book", Predicate::constant(false), {}},
    };
    // The label is streamed into the failure message, since the line number is the same for all
    // cases.
    for (const Case& c : cases) EXPECT_EQ(found(t, c.entity, c.predicate), c.expected) << c.what;
  });
}

// Guards against values of one request leaking into another that differs only in its constants.
TEST_F(QueryTest, RequestsOfOneShapeEachFindWithTheirOwnValues) {
  // The second request of each pair reuses the first one's compiled text.
  stack->perform_read([&](Transaction& t) {
    auto author = [&](const char* name) { return t.fetch_one(FetchRequest(entity("Author")).where(Key("name") == name)); };
    const Object ann = author("Ann"), jose = author("José");
    // The fixture keeps only the first shelf's id, so the second is looked up by label.
    const ObjectId shelf2 = t.fetch_one(FetchRequest(entity("Shelf")).where(Key("label") == "S2")).id();
    // Both predicates of a case have the same structure, down to the length of IN lists: three
    // names against three, two objects against two. The pair {jose, jose} also shows that a
    // repeated value does not return B3 twice.
    struct Case {
      const char* what;
      const char* entity;
      Predicate first, second;
      Names first_expected, second_expected;
    } cases[] = {
        {"==", "Author", Key("age") == 30, Key("age") == 41, {"Ann", "ÉMILE"}, {"José"}},
        {"IN", "Author", Key("name").in({"Ann", "jose", "x"}), Key("name").in({"Zoë", "y", "z"}), {"Ann", "jose"}, {"Zoë"}},
        {"BEGINSWITH", "Author", Key("name").begins_with("Jo"), Key("name").begins_with("Zo"), {"José"}, {"Zoë"}},
        {"==[cd]", "Author", Key("name").equals("emile", fold_case_diacritics),
         Key("name").equals("JOSE", fold_case_diacritics), {"ÉMILE"}, {"José", "jose"}},
        {"AND", "Author", Key("age") == 30 && Key("active") == true, Key("age") == 30 && Key("active") == false,
         {"Ann"}, {"ÉMILE"}},
        {"ANY", "Author", Key("books").any(Key("pages") > 200), Key("books").any(Key("pages") > 60), {"Ann"},
         {"Ann"}},
        {"NOT ANY", "Author", !Key("books").any(Key("pages") > 200), !Key("books").any(Key("pages") > 20),
         {"José", "Zoë", "jose", "ÉMILE"}, {"Zoë", "jose", "ÉMILE"}},
        {"@count", "Author", Key("books").count() == 0, Key("books").count() == 2, {"Zoë", "jose", "ÉMILE"},
         {"Ann"}},
        {"object", "Book", Key("author") == ann, Key("author") == jose, {"B1", "B2"}, {"B3"}},
        {"object IN", "Book", Key("author").in({ann, jose}), Key("author").in({jose, jose}), {"B1", "B2", "B3"},
         {"B3"}},
        {"includes", "Book", Key("shelves").includes(shelf1), Key("shelves").includes(shelf2), {"B1", "B3"}, {"B3"}},
        {"to-one key path", "Book", Key("author.name") == "Ann", Key("author.name") == "José", {"B1", "B2"}, {"B3"}},
        {"decimal", "Book", Key("isbn") == top, Key("isbn") == std::uint64_t{7}, {"B3"}, {"B2"}},
    };
    for (const Case& c : cases) {
      EXPECT_EQ(found(t, c.entity, c.first), c.first_expected) << c.what;
      EXPECT_EQ(found(t, c.entity, c.second), c.second_expected) << c.what;
      // Running the first request again after the second shows that the second one's values did
      // not stay behind in the reused query.
      EXPECT_EQ(found(t, c.entity, c.first), c.first_expected) << c.what << ", again";
    }
    // Varies only limit and offset. By falling age, then name, the authors stand as José, Ann,
    // ÉMILE, jose, Zoë, so a limit of 1 at offset 3 gives jose.
    auto window = [&](std::size_t limit, std::size_t offset) {
      Names out;
      FetchRequest r(entity("Author"));
      r.order_by("age", false).order_by("name").limit(limit).offset(offset);
      for (const Object& o : t.fetch(r)) out.push_back(*o.get_string(attr("Author", "name")));
      return out;
    };
    EXPECT_EQ(window(2, 0), (Names{"José", "Ann"}));
    EXPECT_EQ(window(1, 3), (Names{"jose"}));
    // An object of another table is no author, whatever the shape's first object was.
    EXPECT_EQ(found(t, "Book", Key("author") == shelf1), Names{});
    // The shelf's id given just before must not spoil the next use of the same shape with a real
    // author.
    EXPECT_EQ(found(t, "Book", Key("author") == ann), (Names{"B1", "B2"}));
  });
}

TEST_F(QueryTest, AKeptRequestReadsRightThroughEveryConnection) {
  // The request keeps the query it was compiled to, with the statement of the connection that
  // compiled it; the reader's connection, and those of a stack opened again after this one
  // closed, prepare their own.
  FetchRequest thirty(entity("Author"));
  thirty.where(Key("age") == 30);
  // Captures the request by reference, so the calls below all go through the one kept object and
  // not through fresh copies.
  auto names = [&](Transaction& t) {
    Names out;
    for (const Object& o : t.fetch(thirty)) out.push_back(*o.get_string(attr("Author", "name")));
    std::sort(out.begin(), out.end());
    return out;
  };
  stack->perform_sync([&](Transaction& t) {
    EXPECT_EQ(names(t), (Names{"Ann", "ÉMILE"}));
    Object zed = t.create(entity("Author"));
    zed.set_string(attr("Author", "name"), "Zed");
    zed.set_int(attr("Author", "age"), 30);
    EXPECT_EQ(names(t), (Names{"Ann", "Zed", "ÉMILE"})) << "the pending author is written before the query runs";
  });
  stack->perform_read([&](Transaction& t) { EXPECT_EQ(names(t), (Names{"Ann", "Zed", "ÉMILE"})); });
  // The old stack is closed before the new one is opened. Assigning open_stack() directly would
  // evaluate it first, with the old stack still open. The request is a local of the test and
  // outlives both.
  stack.reset();
  stack = open_stack();
  stack->perform_sync([&](Transaction& t) {
    // Ann's deletion is still pending when the names are fetched, and she must already be gone
    // from the result.
    t.delete_object(t.fetch_one(FetchRequest(entity("Author")).where(Key("name") == "Ann")));
    EXPECT_EQ(names(t), (Names{"Zed", "ÉMILE"}));
  });
  stack->perform_read([&](Transaction& t) { EXPECT_EQ(names(t), (Names{"Zed", "ÉMILE"})); });
}

// Refusal comes from the fetch, not from building the predicate: the table is built outside the
// try block, so a throw there would end the test.
TEST_F(QueryTest, PredicatesThatDoNotFitTheModelAreRefused) {
  stack->perform_read([&](Transaction& t) {
    struct Case {
      const char* what;
      const char* entity;
      Predicate predicate;
    } cases[] = {
        {"unknown key", "Author", Key("nope") == 1},
        {"text for an integer", "Author", Key("age") == "x"},
        {"to-many without any()", "Author", Key("books") == 1},
        {"through a to-many", "Author", Key("books.title") == "B1"},
        {"ordering with nil", "Author", Key("name") < nullptr},
        {"folding an integer", "Author", Key("age").contains("3", fold_case)},
        {"encrypted", "Vault", Key("token") == "x"},
        {"negative decimal", "Book", Key("isbn") == -1},
        {"any() on a to-one", "Book", Key("author").any(Key("age") == 1)},
    };
    for (const Case& c : cases) {
      try {
        t.fetch(FetchRequest(entity(c.entity)).where(c.predicate));
        // Reached only if the fetch did not throw. It records a failure without leaving the loop,
        // so the remaining cases still run.
        ADD_FAILURE() << c.what << " was accepted";
      } catch (const StoreError& e) {
        EXPECT_EQ(e.code(), StoreErrorCode::invalid_query) << c.what;
      }
    }
    // Nil tests on an encrypted attribute are fine.
    EXPECT_NO_THROW(t.fetch(FetchRequest(entity("Vault")).where(Key("token").is_not_null())));
  });
}

// Pins the limit on list length: 29,999 unknown names plus "Ann" make 30,000, which must work, and
// one more must be refused.
TEST_F(QueryTest, LongInListsWork) {
  stack->perform_read([&](Transaction& t) {
    std::vector<Argument> names;
    for (int i = 0; i < 29999; ++i) names.emplace_back("nobody" + std::to_string(i));
    names.emplace_back("Ann");
    // The only real name sits at the very end, so a list cut short would find nothing.
    EXPECT_EQ(found(t, "Author", Key("name").in(names)), Names{"Ann"});
    names.emplace_back("one too many");
    EXPECT_THROW(t.fetch(FetchRequest(entity("Author")).where(Key("name").in(names))), StoreError);
  });
}

TEST_F(QueryTest, OrderLimitAndOffsetWindowTheResults) {
  stack->perform_read([&](Transaction& t) {
    // Takes the request by value and leaves the fetched order alone, unlike found(), because order
    // is what is tested here.
    auto names = [&](FetchRequest r) {
      Names out;
      for (const Object& o : t.fetch(r)) out.push_back(*o.get_string(attr("Author", "name")));
      return out;
    };
    FetchRequest by_age(entity("Author"));
    by_age.order_by("age", false).order_by("name");
    EXPECT_EQ(names(by_age), (Names{"José", "Ann", "ÉMILE", "jose", "Zoë"}));
    // The limit is set on a copy, so by_age stays unlimited for the checks that follow.
    EXPECT_EQ(names(FetchRequest(by_age).limit(2)), (Names{"José", "Ann"}));
    EXPECT_EQ(names(FetchRequest(by_age).limit(2).offset(2)), (Names{"ÉMILE", "jose"}));
    EXPECT_EQ(names(FetchRequest(by_age).offset(4)), (Names{"Zoë"}));
    // count() respects the window: of five authors, offset 4 leaves one, though the limit would
    // allow two.
    EXPECT_EQ(t.count(FetchRequest(by_age).limit(2).offset(4)), 1u);

    Names titles;
    FetchRequest by_author(entity("Book"));
    // The first key lies across a link and the second runs downwards, so Ann's two books come as
    // B2, B1.
    by_author.order_by("author.name").order_by("title", false);
    for (const Object& o : t.fetch(by_author)) titles.push_back(*o.get_string(attr("Book", "title")));
    EXPECT_EQ(titles, (Names{"B4", "B2", "B1", "B3"}));  // no author first, then Ann, then José
  });
}

TEST_F(QueryTest, PrefetchedObjectsAreReadyToRead) {
  stack->perform_read([&](Transaction& t) {
    auto books = t.fetch(FetchRequest(entity("Book")).prefetch("author.profile").prefetch("shelves").order_by("title"));
    // Taken after the fetch, so the statements that did the prefetching are not counted and any
    // later rise comes from reading an object or a link.
    const std::uint64_t statements = t.statement_count();
    ASSERT_EQ(books.size(), 4u);
    EXPECT_EQ(books[0].to_one(rel("Book", "author")).to_one(rel("Author", "profile")).get_string(attr("Profile", "bio")),
              "writer");
    EXPECT_EQ(books[2].to_many(rel("Book", "shelves")).size(), 2u);
    // A missing author has to be known as missing too; finding that out must not cost a statement.
    EXPECT_FALSE(books[3].to_one(rel("Book", "author")));
    EXPECT_EQ(t.statement_count(), statements) << "prefetched objects were read again";
    books[0].to_many(rel("Book", "shelves"));  // loaded with "shelves", but the shelves' books are not
    // Prefetching reaches only the paths named. Going from B1's shelf back to its books was not
    // asked for and costs the one statement expected below.
    books[0].to_many(rel("Book", "shelves")).front().to_many(rel("Shelf", "books"));
    EXPECT_EQ(t.statement_count(), statements + 1);
  });
}

// Every cell of the keys, row after row.
std::vector<Value> cells_of(const monitor::KeyCells& keys) {
  // Flattened row by row: with two keys per row, the first key of the second row lands at index 2.
  std::vector<Value> cells;
  for (std::size_t r = 0; r < keys.rows(); ++r) {
    for (std::size_t c = 0; c < keys.width(); ++c) cells.push_back(keys.cell(r, c).value());
  }
  return cells;
}

TEST_F(QueryTest, IdsAndSortKeysComeInTheOrderOfTheFetch) {
  stack->perform_sync([&](Transaction& t) {
    // A pending book with no author, so both the ids and the keys must include a row that has not
    // been committed.
    Object unsaved = t.create(entity("Book"));
    unsaved.set_string(attr("Book", "title"), "B0");
    FetchRequest by_author(entity("Book"));
    by_author.order_by("author.name").order_by("title", false);
    // The ids of an ordinary fetch serve as the reference that fetch_ids() must match in content
    // and order.
    std::vector<ObjectId> expected;
    for (const Object& o : t.fetch(by_author)) expected.push_back(o.id());
    monitor::KeyCells keys;
    EXPECT_EQ(t.fetch_ids(by_author, &keys), expected);
    // Two cells for each of five books. Those without an author come first with an empty first
    // cell, and since titles run downwards B4 precedes B0.
    EXPECT_EQ(cells_of(keys), (std::vector<Value>{Value{}, "B4", Value{}, "B0", "Ann", "B2", "Ann", "B1", "José", "B3"}));
    // The names and titles are text, which rules out the integer form checked further down.
    EXPECT_FALSE(keys.compact());
    // The key output may be left out. Only B1 with 100 pages and B2 with 300 pass the test.
    EXPECT_EQ(t.fetch_ids(FetchRequest(entity("Book")).where(Key("pages") > 60).order_by("pages")).size(), 2u);

    // Integer keys (with nil among them) are kept as integers; a fetch appends to them.
    FetchRequest by_numbers(entity("Book"));
    by_numbers.order_by("author.age").order_by("pages", false).order_by("isbn");
    // Expected cells are read from the objects themselves, and must be pushed in the order of the
    // order_by() calls: author's age, pages, isbn.
    std::vector<Value> cells;
    for (const Object& o : t.fetch(by_numbers)) {
      const Object author = o.to_one(rel("Book", "author"));
      // A book without an author contributes an empty value, keeping the row three cells wide.
      cells.push_back(author ? author.value(attr("Author", "age")) : Value{});
      cells.push_back(o.value(attr("Book", "pages")));
      cells.push_back(o.value(attr("Book", "isbn")));
    }
    monitor::KeyCells numbers;
    t.fetch_ids(by_numbers, &numbers);
    // The second call adds its rows after those of the first and does not replace them, so five
    // books give ten rows.
    t.fetch_ids(by_numbers, &numbers);
    cells.insert(cells.end(), cells.begin(), cells.end());
    EXPECT_EQ(cells_of(numbers), cells);
    EXPECT_TRUE(numbers.compact());
    // The collection already holds rows of three integer keys, while this request sorts by two
    // text keys. Mixing them is refused with an exception.
    EXPECT_THROW(t.fetch_ids(by_author, &numbers), StoreError);
  });
}

// The texts hold quotes, pattern wildcards, SQL and non-ASCII letters, and all must be treated as
// plain data both when stored and when searched for.
TEST_F(QueryTest, TextIsStoredAndFoundExactly) {
  const std::vector<std::string> texts = {
      "it's", "say \"hi\"", "50%", "a_b", "a%b", "%", "_", "naïve", "NAÏVE", "日本語", "'; DROP TABLE \"Author\"; --", "",
  };
  stack->perform_sync([&](Transaction& t) {
    for (const auto& text : texts) t.create(entity("Shelf")).set_string(attr("Shelf", "label"), text);
  });
  stack->perform_read([&](Transaction& t) {
    for (const auto& text : texts) {
      auto hits = t.fetch(FetchRequest(entity("Shelf")).where(Key("label") == text));
      // Exactly one hit shows that equality neither expands wildcards nor folds: "%" does not find
      // "50%", and "naïve" does not find "NAÏVE".
      ASSERT_EQ(hits.size(), 1u) << text;
      EXPECT_EQ(hits[0].get_string(attr("Shelf", "label")), text);
    }
    // Leaves the sorting to the query, so the expected lists also check the order of labels: "%"
    // before "50%" before "a%b".
    auto labels = [&](const Predicate& p) {
      Names out;
      for (const Object& o : t.fetch(FetchRequest(entity("Shelf")).where(p).order_by("label"))) {
        out.push_back(*o.get_string(attr("Shelf", "label")));
      }
      return out;
    };
    EXPECT_EQ(labels(Key("label").contains("%")), (Names{"%", "50%", "a%b"}));
    // With "_" as a wildcard, "a%b" would match as well.
    EXPECT_EQ(labels(Key("label").begins_with("a_")), (Names{"a_b"}));
    // Case folding has to reach beyond ASCII, since "Ï" must equal "ï" here. The accent still
    // counts; the next check drops it as well.
    EXPECT_EQ(labels(Key("label").contains("naïve", fold_case)), (Names{"NAÏVE", "naïve"}));
    EXPECT_EQ(labels(Key("label").contains("naive", fold_case_diacritics)), (Names{"NAÏVE", "naïve"}));
    EXPECT_EQ(labels(Key("label").contains("本")), (Names{"日本語"}));
  });
}

}  // namespace
}  // namespace nova::data::test
